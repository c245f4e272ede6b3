// The real executable on the test display, signed in against the fake PBX through a stored
// session: the rail and the calls area at 1280 x 800, the narrow shell below 760, in English
// and in Polish. The window's pictures are kept under build/test-artifacts/desktop-shell/.
#include "design/pbx_theme.h"
#include "platform/api/pbx_tls.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "platform/session/secure_session_store.h"

#include "support/app_process/app_process.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-shell");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

const QString localeKey = QStringLiteral("halvestra.locale");

void clearKeychain()
{
    PlatformSecureKeyValueStorage storage;
    SecureSessionStore store(
        std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
    runSync(store.clear());
    runSync(store.clearTrust());
    runSync(storage.remove(QStringLiteral("halvestra.session.identity")));
    runSync(storage.remove(localeKey));
}

} // namespace

// Not a test of its own: the helper the process test runs to photograph a window.
TEST(DesktopShellGrab, Grab)
{
    const QString window = qEnvironmentVariable("HALVESTRA_GRAB_WINDOW");
    if (window.isEmpty())
        GTEST_SKIP() << "helper for the desktop shell process test";
    bool ok = false;
    const WId id = window.toULongLong(&ok, 16);
    ASSERT_TRUE(ok);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(id);
    ASSERT_TRUE(shot.save(qEnvironmentVariable("HALVESTRA_GRAB_FILE")));
}

class DesktopShellProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    bool ready = false;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
        clearKeychain();
        ready = true;
    }
    void TearDown() override
    {
        stop();
        if (ready)
            clearKeychain();
    }

    // A session the PBX knows, pinned to its CA, and the language the app starts in.
    void storeSession(const QString &language)
    {
        pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
        PlatformSecureKeyValueStorage storage;
        SecureSessionStore store(
            std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
        runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
        PbxTrust trust;
        trust.tlsPin = *certificatePin(QString::fromLatin1(pbx.authorityPem));
        trust.authority = QString::fromLatin1(pbx.authorityPem);
        runSync(store.writeTrust(trust));
        runSync(storage.write(localeKey, language));
    }

    QImage photograph(const QString &window, const QString &name) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HALVESTRA_GRAB_WINDOW", window);
        env.insert("HALVESTRA_GRAB_FILE", artefact(name));
        QFile::remove(artefact(name));
        // The fake PBX lives in this process: it goes on answering the app while the helper
        // runs, which under a slow build takes longer than the app waits for an answer.
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=DesktopShellGrab.Grab")});
        waitUntil([&] { return grab.state() == QProcess::NotRunning; }, 20s);
        return QImage(artefact(name));
    }
    static void size(const QString &window, int width, int height)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window,
                                        QString::number(width), QString::number(height)});
    }

    // The wide layout: the rail's brand colour down the left edge and no tab bar.
    static bool showsRail(const QImage &shot)
    {
        const PbxColors &c = PbxTheme::light().colors;
        return near(shot.pixelColor(10, shot.height() / 2), c.brand) &&
               near(shot.pixelColor(80, shot.height() - 60), c.brand) &&
               !near(shot.pixelColor(90, shot.height() / 2), c.brand);
    }
    // The narrow layout: the mobile shell, the page colour at the top left and no rail.
    static bool showsNarrowShell(const QImage &shot)
    {
        const PbxColors &c = PbxTheme::light().colors;
        return !near(shot.pixelColor(10, shot.height() / 2), c.brand) &&
               !near(shot.pixelColor(shot.width() / 2, shot.height() - 5), c.brand);
    }

    void runIn(const QString &language)
    {
        storeSession(language);
        start();
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
        const struct
        {
            int width;
            int height;
            bool wide;
        } steps[] = {{1280, 800, true}, {760, 800, true}, {759, 800, false}, {1280, 800, true}};
        for (const auto &step : steps) {
            size(window, step.width, step.height);
            const QString name =
                QStringLiteral("shell-%1x%2-%3.png").arg(step.width).arg(step.height).arg(language);
            QImage shot;
            const bool shown = waitUntil(
                [&] {
                    shot = photograph(window, name);
                    return !shot.isNull() && shot.width() == step.width &&
                           (step.wide ? showsRail(shot) : showsNarrowShell(shot));
                },
                20s);
            EXPECT_TRUE(shown) << step.width << " " << language.toStdString();
        }
        EXPECT_FALSE(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty());
        EXPECT_EQ(app.state(), QProcess::Running);
    }
};

// One test for both languages: they share the user's keychain, so they must not run side by side.
TEST_F(DesktopShellProcess, RailAtFullSizeNarrowShellBelow760InBothLanguages)
{
    runIn(QStringLiteral("en"));
    stop();
    clearKeychain();
    runIn(QStringLiteral("pl"));
}
