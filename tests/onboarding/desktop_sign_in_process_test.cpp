#include "keychain_session.h"

#include "design/pbx_theme.h"
#include "support/app_process/app_process.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/onboarding");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

// The real executable on the test display with the real keychain, driven only through the X
// server: the clipboard through xclip, clicks through xdotool.
class DesktopSignInProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    QProcess clipboard;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        for (const char *tool : {"xclip", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
        }
        keychain_session::clear();
    }

    void TearDown() override
    {
        clipboard.kill();
        clipboard.waitForFinished();
        stop();
        keychain_session::clear();
    }

    // Holds the text on the X clipboard, as a browser's "Copy" would.
    void copy(const QString &text)
    {
        clipboard.start("xclip", {"-quiet", "-selection", "clipboard"});
        ASSERT_TRUE(clipboard.waitForStarted());
        clipboard.write(text.toUtf8());
        clipboard.closeWriteChannel();
    }

    // Photographs the window through the X server (a helper run of this binary on xcb).
    QImage photograph(const QString &window, const QString &name) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HALVESTRA_GRAB_WINDOW", window);
        env.insert("HALVESTRA_GRAB_FILE", artefact(name));
        QFile::remove(artefact(name));
        run(QCoreApplication::applicationFilePath(), {"--gtest_filter=OnboardingGrab.Grab"}, env);
        return QImage(artefact(name));
    }

    void click(const QString &window, QPoint at) const
    {
        run("xdotool", {"mousemove", "--window", window, QString::number(at.x()),
                        QString::number(at.y()), "click", "1"});
    }

    // The first run's filled "Check the code" button is the first wide run of the accent
    // colour on the page side of the frame; "Paste from clipboard" sits 12 pixels to its right.
    static std::optional<QPoint> pasteButton(const QImage &shot)
    {
        const QColor primary = PbxTheme::light().colors.primary;
        for (int y = 40; y < shot.height() - 40; ++y) {
            int run = 0;
            for (int x = 380; x < shot.width(); ++x) {
                if (near(shot.pixelColor(x, y), primary)) {
                    ++run;
                    continue;
                }
                if (run >= 80)
                    return QPoint(x + 12 + 40, y + 8);
                run = 0;
            }
        }
        return std::nullopt;
    }

    // The confirm page's main button: full width, 52 high, above the 48-high secondary button.
    static QPoint connectButton(const QImage &shot)
    {
        return QPoint(shot.width() / 2, shot.height() - 16 - 48 - 4 - 26);
    }
};

} // namespace

// The helper the process tests run to photograph a window; not a test of its own.
TEST(OnboardingGrab, Grab)
{
    const QString window = qEnvironmentVariable("HALVESTRA_GRAB_WINDOW");
    if (window.isEmpty())
        GTEST_SKIP() << "helper for the sign-in process tests";
    bool ok = false;
    const WId id = window.toULongLong(&ok, 16);
    ASSERT_TRUE(ok);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(id);
    ASSERT_TRUE(shot.save(qEnvironmentVariable("HALVESTRA_GRAB_FILE")));
}

TEST_F(DesktopSignInProcess, ANewcomerPastesACodeAndStaysSignedIn)
{
    const QString token = QStringLiteral("pasted-code-").leftJustified(43, u'x');
    pbx.pairingCodes.insert(token, FakePbx::PairingCode::valid);
    copy(QStringLiteral(R"({"kind":"halvestra-pairing","v":2,"apiUrl":"%1","number":"101",)"
                        R"("token":"%2"})")
             .arg(pbx.apiUrl(), token));
    start();
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));

    std::optional<QPoint> paste;
    QImage shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-first-run.png"));
            return !shot.isNull() && (paste = pasteButton(shot));
        },
        20s));
    click(window, *paste);
    // The confirm page follows; nothing is sent before the user confirms.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-confirm.png"));
            // The first filled button is now the confirm page's, at the bottom.
            const auto button = pasteButton(shot);
            return button && button->y() > shot.height() - 150;
        },
        10s));
    EXPECT_TRUE(pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            click(window, connectButton(shot));
            return !pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty();
        },
        20s));
    ASSERT_TRUE(waitUntil([&] { return pbx.sessions.size() == 1; }, 10s));
    const QString issued = pbx.sessions.firstKey();
    EXPECT_TRUE(waitUntil([&] { return keychain_session::storedToken() == issued; }, 10s));
    // The shell: no brand panel any more.
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-shell.png"));
            return !shot.isNull() &&
                   !near(shot.pixelColor(10, shot.height() / 2), PbxTheme::light().colors.brand);
        },
        10s));

    // Stopped and started again, it restores the session with the new token.
    stop();
    pbx.server().clearRequests();
    start();
    ASSERT_TRUE(waitUntil(
        [&] { return !pbx.server().requestsTo("/api/v1/mobile/session").isEmpty(); }, 20s));
    EXPECT_EQ(pbx.server().requestsTo("/api/v1/mobile/session").first().header("authorization"),
              "Bearer " + issued.toUtf8());
}
