#include "design/pbx_theme.h"
#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/wait_until.h"

#include <QDir>
#include <QImage>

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
            clearAppSession();
    }
    void TearDown() override
    {
        stop();
        clearAppSession();
    }

    QString waitForWindow()
    {
        QString window;
        EXPECT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); },
                              std::chrono::seconds(20)));
        return window;
    }

    // Photographs the window through the X server (a helper run of this binary on xcb).
    static QImage photograph(const QString &window, const QString &name)
    {
        return AppProcessTest::photograph(window, artefact(name));
    }
};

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
    storeAppSession(pbx);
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
