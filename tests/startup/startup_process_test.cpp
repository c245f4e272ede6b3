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
#include <QScreen>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/startup");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The real executable on the test display with the real keychain. The fake PBX runs inside
// this test process (its event loop turns while the test waits), on loopback TLS from the test
// CA; the app trusts it only through the pin of the stored session.
class StartupProcess : public AppProcessTest
{
protected:
    FakePbx pbx;

    void SetUp() override
    {
        if (requireDisplay(true))
            clearSession();
    }
    void TearDown() override
    {
        stop();
        clearSession();
    }

    static void clearSession()
    {
        PlatformSecureKeyValueStorage storage;
        SecureSessionStore store(
            std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
        runSync(store.clear());
        runSync(store.clearTrust());
        runSync(storage.remove(QStringLiteral("halvestra.session.identity")));
    }

    QString waitForWindow()
    {
        QString window;
        EXPECT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); },
                              std::chrono::seconds(20)));
        return window;
    }

    // Photographs the window through the X server (a helper run of this binary on xcb).
    QImage photograph(const QString &window, const QString &name) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HALVESTRA_GRAB_WINDOW", window);
        env.insert("HALVESTRA_GRAB_FILE", artefact(name));
        QFile::remove(artefact(name));
        run(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowGrab.Grab"}, env);
        return QImage(artefact(name));
    }
};

// Not a test of its own: the helper the process tests run to photograph a window.
TEST(WindowGrab, Grab)
{
    const QString window = qEnvironmentVariable("HALVESTRA_GRAB_WINDOW");
    if (window.isEmpty())
        GTEST_SKIP() << "helper for the start-up process tests";
    bool ok = false;
    const WId id = window.toULongLong(&ok, 16);
    ASSERT_TRUE(ok);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(id);
    ASSERT_TRUE(shot.save(qEnvironmentVariable("HALVESTRA_GRAB_FILE")));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

// One test for both starts: they share the user's keychain, so they must not run side by side.
TEST_F(StartupProcess, ConnectPageWithoutASessionHistoryWithOne)
{
    start();
    QString window = waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    const PbxColors &colors = PbxTheme::light().colors;
    // The first run in the wide sign-in frame: the brand panel on the left, the page colour on
    // the right and no tab bar.
    QImage shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-connect.png"));
            return !shot.isNull() && near(shot.pixelColor(10, shot.height() / 2), colors.brand) &&
                   near(shot.pixelColor(shot.width() - 5, shot.height() - 5), colors.background);
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty());
    stop();

    // Second start, now with a session the PBX knows, pinned to the PBX's CA.
    pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
    {
        PlatformSecureKeyValueStorage storage;
        SecureSessionStore store(
            std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
        runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
        PbxTrust trust;
        trust.tlsPin = *certificatePin(QString::fromLatin1(pbx.authorityPem));
        trust.authority = QString::fromLatin1(pbx.authorityPem);
        runSync(store.writeTrust(trust));
    }
    start();
    window = waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    // The desktop shell: the rail in the brand colour down the left edge, the page beside it.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-history.png"));
            return !shot.isNull() && near(shot.pixelColor(10, shot.height() / 2), colors.brand) &&
                   !near(shot.pixelColor(shot.width() / 2, shot.height() / 2), colors.brand);
        },
        std::chrono::seconds(20)));
    // Signed in because the PBX accepted the session over the pinned connection.
    const auto checks = pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session"));
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_EQ(checks.first().header("authorization"), QByteArray("Bearer t0k"));
    EXPECT_EQ(app.state(), QProcess::Running);
}
