// The real halvestra on the test display: shortcuts typed through the X server (XTEST) reach the
// window before anything has the focus; their effects are read from the fake PBX's request log
// and from photographs of the window. The clipboard is read back with xclip.
#include "app/screens/history/copy_call_number.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-search");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The clipboard's text as xclip reads it, while this process keeps answering as its owner.
QString clipboardThroughXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10s);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The rail along the window's left edge, where the chosen section is marked.
QImage railOf(const QImage &shot)
{
    return shot.copy(0, 0, 64, shot.height());
}

} // namespace

// Not a test of its own: copies a number on the X display and reads it back with xclip.
TEST(DesktopSearchClipboard, CopyIsReadBackWithXclip)
{
    if (qEnvironmentVariable("HALVESTRA_CLIPBOARD_CHECK").isEmpty())
        GTEST_SKIP() << "helper for the shortcuts process test";
    QWidget view;
    setPbxTheme(&view, PbxTheme::light());
    setLocalizationScope(&view, lookupAppLocalizations(u"en"));
    view.show();
    copyCallNumber(&view, QStringLiteral("+48600100200"));
    EXPECT_EQ(clipboardThroughXclip(), QStringLiteral("+48 600 100 200"));
}

class ShortcutsProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    // The chat's routes on the PBX, for a test that switches the chat and the files on.
    std::unique_ptr<FakePbxChat> chat;
    bool ready = false;
    QString window;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        for (const char *tool : {"xdotool", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
        }
        clearAppSession();
        ready = true;
    }
    void TearDown() override
    {
        stop();
        if (ready)
            clearAppSession();
    }

    void storeSession() { storeAppSession(pbx, QStringLiteral("en")); }
    void startAndFocus() { startAndFocus(environment()); }
    void startAndFocus(const QProcessEnvironment &env)
    {
        start({}, env);
        ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
        run(QStringLiteral("xdotool"), {"windowsize", window, "1280", "800"});
        // Focus the window as a window manager would; nothing inside it has the focus yet.
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
    }
    // Types the chord through XTEST, as a keyboard does. A window that changes its form (the
    // compact call card) may come with a new native window, so the id is looked up again.
    void type(const QString &chord)
    {
        if (const QString now = mappedWindow(); !now.isEmpty())
            window = now;
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
        run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", chord});
    }
    QImage photograph(const QString &name) const
    {
        return AppProcessTest::photograph(window, artefact(name));
    }
    qsizetype requests(const char *path)
    {
        return pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/") + path).size();
    }
    // Types the chord until `done` (the first keys may arrive before the window has taken the
    // focus).
    bool typeUntil(const QString &chord, const std::function<bool()> &done)
    {
        return waitUntil(
            [&] {
                if (done())
                    return true;
                type(chord);
                return waitUntil(done, 2s);
            },
            30s);
    }
    // Types the chord until the PBX hears the request it leads to.
    bool typeUntilRequested(const QString &chord, const char *path)
    {
        const qsizetype before = requests(path);
        return typeUntil(chord, [&] { return requests(path) > before; });
    }
};

TEST_F(ShortcutsProcess, SectionShortcutsReachThePbxAndTheDialerShows)
{
    storeSession();
    startAndFocus();
    // Signed in, the app opens the history.
    ASSERT_TRUE(waitUntil([&] { return requests("calls") > 0; }, 30s));
    EXPECT_TRUE(typeUntilRequested(QStringLiteral("ctrl+comma"), "devices"));
    EXPECT_TRUE(typeUntilRequested(QStringLiteral("ctrl+3"), "team"));
    EXPECT_TRUE(typeUntilRequested(QStringLiteral("ctrl+2"), "calls"));

    QImage history;
    ASSERT_TRUE(waitUntil(
        [&] { return !(history = photograph(QStringLiteral("process-history.png"))).isNull(); },
        20s));
    QImage dialer;
    const bool changed = waitUntil(
        [&] {
            type(QStringLiteral("ctrl+d"));
            dialer = photograph(QStringLiteral("process-dialer.png"));
            return !dialer.isNull() && dialer.size() == history.size() && dialer != history;
        },
        30s);
    EXPECT_TRUE(changed);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ShortcutsProcess, CtrlOneAndCtrlFourOpenTheChatAndTheFiles)
{
    chat = std::make_unique<FakePbxChat>(pbx);
    QJsonObject status = chat->chatOnStatus();
    status.insert(QStringLiteral("filesEnabled"), true);
    chat->status = status;
    storeSession();
    startAndFocus();
    ASSERT_TRUE(waitUntil([&] { return requests("calls") > 0; }, 30s));
    // The rail gains its Chat and Files items with the collaboration status; the history's rail
    // is taken once they are there and it has held still for a second.
    ASSERT_TRUE(waitUntil([&] { return requests("collaboration") > 0; }, 30s));
    QImage history;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage first = photograph(QStringLiteral("process-calls.png"));
            waitUntil([] { return false; }, 1s);
            history = photograph(QStringLiteral("process-calls.png"));
            return !history.isNull() && railOf(first) == railOf(history);
        },
        30s));
    // Each section marks its own item on the rail.
    QImage chatShot;
    EXPECT_TRUE(typeUntil(QStringLiteral("ctrl+1"), [&] {
        chatShot = photograph(QStringLiteral("process-chat.png"));
        return !chatShot.isNull() && railOf(chatShot) != railOf(history);
    }));
    QImage files;
    EXPECT_TRUE(typeUntil(QStringLiteral("ctrl+4"), [&] {
        files = photograph(QStringLiteral("process-files.png"));
        return !files.isNull() && railOf(files) != railOf(chatShot) &&
               railOf(files) != railOf(history);
    }));
    // Back to the calls with Ctrl+2: the rail is the history's again.
    EXPECT_TRUE(typeUntil(QStringLiteral("ctrl+2"), [&] {
        const QImage again = photograph(QStringLiteral("process-calls-again.png"));
        return !again.isNull() && railOf(again) == railOf(history);
    }));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ShortcutsProcess, OnTheSignInPageCtrlDDoesNothing)
{
    startAndFocus();
    QImage before;
    // The sign-in page settles: two photographs a second apart agree (its first paint may still
    // be on its way).
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage first = photograph(QStringLiteral("process-sign-in.png"));
            waitUntil([] { return false; }, 1s);
            before = photograph(QStringLiteral("process-sign-in.png"));
            return !before.isNull() && first == before;
        },
        30s));
    for (int i = 0; i < 3; ++i)
        type(QStringLiteral("ctrl+d"));
    QCoreApplication::processEvents();
    // A second for whatever the keys might have started to show.
    waitUntil([] { return false; }, 1s);
    const QImage after = photograph(QStringLiteral("process-sign-in-after-ctrl-d.png"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(requests("calls"), 0);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ShortcutsProcess, CopiedNumberIsReadBackWithXclip)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HALVESTRA_CLIPBOARD_CHECK", "1");
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=DesktopSearchClipboard.CopyIsReadBackWithXclip"});
    ASSERT_TRUE(waitUntil([&] { return helper.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardOutput().toStdString();
}

// The app registered at Kamailio as 101, a colleague calling it.
class CallShortcutsProcess : public ShortcutsProcess
{
protected:
    std::unique_ptr<FakePbxPhone> routes;
    std::unique_ptr<PhoneNetwork> network;

    void SetUp() override
    {
        ShortcutsProcess::SetUp();
        if (!ready)
            return;
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        routes = std::make_unique<FakePbxPhone>(pbx);
        network->provision(*routes, QStringLiteral("101"));
    }
    void TearDown() override
    {
        ShortcutsProcess::TearDown();
        routes.reset();
        network.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }
};

TEST_F(CallShortcutsProcess, CtrlShiftAAnswersAPeersCallAndCtrlShiftEEndsIt)
{
    storeSession();
    startAndFocus(environmentWithSoundServer());
    ASSERT_TRUE(waitUntil([&] { return network->kamailio().log().contains("au=<101-a1>"); }, 30s))
        << network->kamailio().log().toStdString();
    auto alice = network->peer("alice", 880);
    alice->autoAnswer = false;
    ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:PROGRESS"); }, 20s))
        << network->kamailio().log().toStdString();

    // The peer gets 200 OK and the call is confirmed; then the app's BYE ends it.
    ASSERT_TRUE(
        typeUntil(QStringLiteral("ctrl+shift+a"), [&] { return alice->hears("call:CONFIRMED"); }));
    EXPECT_FALSE(alice->hears("call:FAILED"));
    ASSERT_TRUE(
        typeUntil(QStringLiteral("ctrl+shift+e"), [&] { return alice->hears("call:ENDED"); }));
    EXPECT_EQ(app.state(), QProcess::Running);
}
