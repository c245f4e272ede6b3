// The real executable on the test display, signed in against the fake PBX through a stored
// session: the rail and the calls area at 1280 x 800, the narrow shell below 760, in English
// and in Polish. The window's pictures are kept under build/test-artifacts/desktop-shell/.
#include "design/pbx_theme.h"

#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/wait_until.h"

#include <QDir>
#include <QImage>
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

} // namespace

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
        clearAppSession();
        ready = true;
    }
    void TearDown() override
    {
        stop();
        if (ready)
            clearAppSession();
    }

    static QImage photograph(const QString &window, const QString &name)
    {
        return AppProcessTest::photograph(window, artefact(name));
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
        storeAppSession(pbx, language);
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
    clearAppSession();
    runIn(QStringLiteral("pl"));
}
