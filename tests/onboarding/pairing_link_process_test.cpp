#include "keychain_session.h"

#include "platform/api/pbx_tls.h"
#include "support/app_process/app_process.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The real executable on the test display with the real keychain, reached as a browser reaches
// it: xdg-open with the desktop entry the app installs, in this test's own XDG folders.
class PairingLinkProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    QTemporaryDir xdg;
    std::vector<qint64> spawned; // apps started by xdg-open rather than by this test

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        for (const char *tool : {"xdg-open", "xdg-mime", "xdotool", "desktop-file-validate"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
        }
        keychain_session::clear();
        // The entry as the run command installs it, then the scheme's default handler.
        QProcess install;
        install.setProcessEnvironment(env());
        install.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"),
                      {"--install-desktop-entry"});
        ASSERT_TRUE(install.waitForFinished(20000));
        ASSERT_EQ(install.exitCode(), 0);
        const QString entry = xdg.filePath("data/applications/io.tamor.halvestra.desktop");
        ASSERT_TRUE(QFile::exists(entry));
        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        QProcess mime;
        mime.setProcessEnvironment(env());
        mime.start("xdg-mime",
                   {"default", "io.tamor.halvestra.desktop", "x-scheme-handler/halvestra"});
        ASSERT_TRUE(mime.waitForFinished(10000));
        ASSERT_EQ(mime.exitCode(), 0);
    }

    void TearDown() override
    {
        stop();
        for (const qint64 pid : spawned)
            QProcess::execute("kill", {QString::number(pid)});
        keychain_session::clear();
    }

    QProcessEnvironment env() const
    {
        auto e = environment();
        e.insert("XDG_DATA_HOME", xdg.filePath("data"));
        e.insert("XDG_CONFIG_HOME", xdg.filePath("config"));
        e.insert("XDG_DATA_DIRS", xdg.filePath("none"));
        return e;
    }

    QString link(const QString &token) const
    {
        const QString json =
            QStringLiteral(R"({"kind":"halvestra-pairing","v":2,"apiUrl":"%1","number":"101",)"
                           R"("token":"%2","tlsPin":"%3"})")
                .arg(pbx.apiUrl(), token, *certificatePin(TestPki::instance().caA.pem()));
        return "halvestra://pair?p=" +
               QString::fromLatin1(json.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                          QByteArray::OmitTrailingEquals));
    }

    // Opens the link the way a browser does; xdg-open stays as long as an app it started runs.
    void open(const QString &target)
    {
        auto *opener = new QProcess(&app);
        opener->setProcessEnvironment(env());
        opener->start("xdg-open", {target});
        ASSERT_TRUE(opener->waitForStarted(10000));
    }

    // A viewable window titled "Halvestra" of any process, with that process's id.
    std::pair<QString, qint64> anyWindow() const
    {
        const QString tree = run("xwininfo", {"-root", "-children"});
        static const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "Halvestra":)",
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(tree); it.hasNext();) {
            const QString id = it.next().captured(1);
            if (!run("xwininfo", {"-id", id}).contains("Map State: IsViewable"))
                continue;
            const QString pid =
                run("xprop", {"-id", id, "_NET_WM_PID"}).section(" = ", 1).trimmed();
            return {id, pid.toLongLong()};
        }
        return {};
    }

    // Presses the confirm page's main button (full width, 52 high, above the 48-high Cancel and
    // the bottom padding) through the X server.
    void pressConnect(const QString &window)
    {
        const QString geometry = run("xwininfo", {"-id", window});
        const int height =
            QRegularExpression(R"(Height: (\d+))").match(geometry).captured(1).toInt();
        const int width = QRegularExpression(R"(Width: (\d+))").match(geometry).captured(1).toInt();
        run("xdotool", {"mousemove", "--window", window, QString::number(width / 2),
                        QString::number(height - 16 - 48 - 4 - 26), "click", "1"});
    }

    QString newCode()
    {
        const QString token =
            QStringLiteral("process-code-%1-").arg(pbx.pairingCodes.size()).leftJustified(43, u'x');
        pbx.pairingCodes.insert(token, FakePbx::PairingCode::valid);
        return token;
    }
};

} // namespace

// One test per road: they share the user's keychain, so they run one after another.
TEST_F(PairingLinkProcess, TheRunningHiddenAppPairsAndStaysSignedIn)
{
    start({"--background"}, env());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(runtime.filePath("halvestra.socket")); }, 20s));
    EXPECT_TRUE(mappedWindow().isEmpty());

    // A link of another kind leaves the hidden window hidden.
    open(QStringLiteral("halvestra://settings"));
    EXPECT_FALSE(waitUntil([&] { return !mappedWindow().isEmpty(); }, 3s));

    const QString token = newCode();
    open(link(token));
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
    ASSERT_TRUE(waitUntil(
        [&] {
            pressConnect(window);
            return !pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty();
        },
        20s));
    EXPECT_EQ(
        pbx.server().requestsTo("/api/v1/mobile/pair").first().json().toObject().value("token"),
        token);
    ASSERT_TRUE(waitUntil([&] { return pbx.sessions.size() == 1; }, 10s));
    const QString issued = pbx.sessions.firstKey();
    EXPECT_TRUE(waitUntil([&] { return keychain_session::storedToken() == issued; }, 10s));

    // Stopped and started again, it restores the session with the new token.
    stop();
    pbx.server().clearRequests();
    start({"--background"}, env());
    ASSERT_TRUE(waitUntil(
        [&] { return !pbx.server().requestsTo("/api/v1/mobile/session").isEmpty(); }, 20s));
    EXPECT_EQ(pbx.server().requestsTo("/api/v1/mobile/session").first().header("authorization"),
              "Bearer " + issued.toUtf8());
}

TEST_F(PairingLinkProcess, ALinkStartsTheStoppedAppOnTheConfirmPage)
{
    open(link(newCode()));
    std::pair<QString, qint64> shown;
    ASSERT_TRUE(waitUntil([&] { return !(shown = anyWindow()).first.isEmpty(); }, 30s));
    spawned.push_back(shown.second);
    ASSERT_TRUE(waitUntil(
        [&] {
            pressConnect(shown.first);
            return !pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty();
        },
        20s));
    EXPECT_TRUE(waitUntil([&] { return pbx.sessions.size() == 1; }, 10s));
}

TEST_F(PairingLinkProcess, AMalformedLinkShowsTheWindow)
{
    start({"--background"}, env());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(runtime.filePath("halvestra.socket")); }, 20s));
    open(QStringLiteral("halvestra://pair?p=not-a-code"));
    EXPECT_TRUE(waitUntil([&] { return !mappedWindow().isEmpty(); }, 20s));
    EXPECT_TRUE(pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty());
}
