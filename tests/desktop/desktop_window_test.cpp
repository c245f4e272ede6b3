/*
 * Checks which start arguments mean a background start, and drives the desktop window controller
 * against a real `QWidget`. The fixture joins one widget, one controller and a list of the events
 * the controller emits. Each fixture test first runs `prepareDesktopWindow`, which sets size,
 * title, visibility and the block on closing, then runs controller operations to completion with
 * `runSync`. Results are read from the widget and the event list, with `waitUntil` where the
 * window system activates windows in its own time.
 */
#include "app/desktop/desktop_window.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The match is on the whole argument and its case, at any position. The first entry is not skipped
// as a program name, so a list of just `--background` counts, and an empty list gives false.
TEST(StartedInBackground, OnlyTheExactArgumentCounts)
{
    const std::pair<QStringList, bool> cases[] = {
        {{"halvestra"}, false},
        {{"halvestra", "--background"}, true},
        {{"halvestra", "--verbose", "--background", "x"}, true},
        {{"--background"}, true},
        {{"halvestra", "--background=1"}, false},
        {{"halvestra", "-background"}, false},
        {{"halvestra", "--Background"}, false},
        {{"halvestra", " --background"}, false},
        {{}, false},
    };
    for (const auto &[arguments, expected] : cases)
        EXPECT_EQ(startedInBackground(arguments), expected) << arguments.join(' ').toStdString();
}

class DesktopWindowTest : public ::testing::Test
{
protected:
    QWidget window;
    // Declared after `window` because it takes its address, and so also destroyed before it.
    NativeDesktopWindow desktop{&window};
    std::vector<DesktopWindowEvent> events;

    void SetUp() override
    {
        // A connection without a context object calls the lambda directly, so an event is in the
        // list as soon as the emitting call returns, in order of emission.
        QObject::connect(&desktop, &DesktopWindow::windowEvent,
                         [this](DesktopWindowEvent e) { events.push_back(e); });
    }
};

TEST_F(DesktopWindowTest, PrepareSizesTitlesShowsAndPreventsClosing)
{
    runSync(prepareDesktopWindow(&window, false));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
    EXPECT_EQ(window.windowTitle(), "Halvestra");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(WindowService::of(&window)->preventsClose());
    // The `true` asks for the centre to lie strictly inside the area, not on its edge.
    // Horizontally one pixel of difference is allowed, as `QRect::center` rounds: in an area 1921
    // wide from 0 the centre is 960, while a window 1280 wide at 320 has 959.
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry().center(), true));
    EXPECT_LE(std::abs(window.geometry().center().x() -
                       window.screen()->availableGeometry().center().x()),
              1);
}

TEST_F(DesktopWindowTest, InTheBackgroundTheWindowStaysHiddenYetClosingIsPrevented)
{
    runSync(prepareDesktopWindow(&window, true));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_TRUE(WindowService::of(&window)->preventsClose());
    // A hidden window reports the request just as a visible one does.
    runSync(desktop.requestClose());
    EXPECT_EQ(events, std::vector<DesktopWindowEvent>{DesktopWindowEvent::closeRequested});
}

TEST_F(DesktopWindowTest, RequestCloseNeverClosesAndGivesExactlyOneEvent)
{
    runSync(prepareDesktopWindow(&window, false));
    runSync(desktop.requestClose());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(events, std::vector<DesktopWindowEvent>{DesktopWindowEvent::closeRequested});
    // A close from outside (the window manager) is turned into the same event.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(runSync(desktop.isVisible()));
}

TEST_F(DesktopWindowTest, CompactFormsReturnToTheNormalBounds)
{
    runSync(prepareDesktopWindow(&window, false));
    // Bounds unlike the prepared 1280 by 800, so that a return to them can't be mistaken for a
    // reset to the default size.
    window.setGeometry(100, 120, 900, 700);
    const QRect normal = window.geometry();
    const QRect area = window.screen()->availableGeometry();

    runSync(desktop.enterCompact({384, 204}, Qt::AlignTop | Qt::AlignRight));
    EXPECT_EQ(window.size(), QSize(384, 204));
    // The minimum has to shrink along with the window: the normal 360 by 480 would not allow a
    // height of 204.
    EXPECT_EQ(window.minimumSize(), QSize(384, 204));
    // The corner is compared by `frameGeometry`, which includes the window's decorations.
    EXPECT_EQ(window.frameGeometry().topRight(), area.topRight());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());

    // Going from one compact form straight to another must keep the first remembered bounds;
    // storing them again here would save the 384 by 204 form as the normal one.
    runSync(desktop.enterCompact({340, 206}, Qt::AlignBottom | Qt::AlignRight));
    EXPECT_EQ(window.size(), QSize(340, 206));
    EXPECT_EQ(window.frameGeometry().bottomRight(), area.bottomRight());
    EXPECT_EQ(desktop.rememberedNormalBounds(), normal);

    runSync(desktop.leaveCompact());
    EXPECT_EQ(window.geometry(), normal);
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible()); // leaving neither shows nor hides
    // Leaving clears the memory, so a further `leaveCompact` has no bounds to restore.
    EXPECT_EQ(desktop.rememberedNormalBounds(), std::nullopt);
}

// With nothing remembered, leaving still resets the minimum size and the stay-on-top flag but
// touches neither position, size nor visibility.
TEST_F(DesktopWindowTest, LeaveCompactWithoutEnterKeepsTheBounds)
{
    runSync(prepareDesktopWindow(&window, true));
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setMinimumSize(500, 500);
    // 700 by 650 is above the 500 by 500 minimum just set, so Qt applies it unchanged.
    window.setGeometry(50, 60, 700, 650);
    runSync(desktop.leaveCompact());
    EXPECT_EQ(window.geometry(), QRect(50, 60, 700, 650));
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DesktopWindowTest, CompactOnAMinimisedWindowRestoresAndShowsWithoutFocus)
{
    runSync(prepareDesktopWindow(&window, false));
    runSync(desktop.minimize());
    ASSERT_TRUE(window.isMinimized());
    runSync(desktop.enterCompact({384, 204}, Qt::AlignTop | Qt::AlignRight));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    // Left set, the attribute would keep later shows from activating the window too.
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating)); // only for that show
}

TEST_F(DesktopWindowTest, BringToFrontRestoresAMinimisedOrHiddenWindow)
{
    runSync(prepareDesktopWindow(&window, false));
    runSync(desktop.minimize());
    runSync(desktop.bringToFront());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    runSync(desktop.hide());
    EXPECT_FALSE(runSync(desktop.isVisible()));
    runSync(desktop.bringToFront());
    EXPECT_TRUE(window.isVisible());
    // Activation is granted by the window system after the call, so it is waited for, unlike
    // visibility.
    EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_TRUE(runSync(desktop.isFocused()));
}

TEST_F(DesktopWindowTest, ToggleMaximizeGoesBothWays)
{
    runSync(prepareDesktopWindow(&window, false));
    runSync(desktop.toggleMaximize());
    EXPECT_TRUE(window.isMaximized());
    runSync(desktop.toggleMaximize());
    EXPECT_FALSE(window.isMaximized());
}

TEST_F(DesktopWindowTest, FocusChangesBecomeEvents)
{
    runSync(prepareDesktopWindow(&window, false));
    // The window must be active before `other` takes over, or there would be no focus to lose.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !window.isActiveWindow(); }));
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    std::vector<DesktopWindowEvent> focus;
    for (auto e : events)
        if (e != DesktopWindowEvent::closeRequested)
            focus.push_back(e);
    // The first activation, the loss to `other` and the return give at least three events. Just
    // the last two are compared, so extra changes while the window first appears do no harm.
    ASSERT_GE(focus.size(), 3u);
    EXPECT_EQ(std::vector<DesktopWindowEvent>(focus.end() - 2, focus.end()),
              (std::vector<DesktopWindowEvent>{DesktopWindowEvent::blurred,
                                               DesktopWindowEvent::focused}));
}

} // namespace
