// The small desktop controls follow the theme's platform; the Windows title bar shows the call's
// status and ticks once a second only while a call is up.
#include "desktop_shell_fixture.h"

#include "app/desktop/desktop_call_status.h"
#include "app/desktop/desktop_frame.h"
#include "app/desktop/desktop_title_bar_inset.h"
#include "app/desktop/desktop_windows_title_bar.h"
#include "app/desktop_shell/desktop_rail.h"
#include "app/desktop_shell/desktop_search_opener.h"
#include "design/desktop_chrome.h"
#include "design/desktop_drag_area.h"
#include "design/desktop_icon_button.h"
#include "design/desktop_search_field.h"
#include "design/pbx_icon.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Starts from the light theme and changes the platform alone, so any difference between two
// windows comes from the platform.
PbxTheme themeOn(PbxTargetPlatform platform)
{
    PbxTheme theme = PbxTheme::light();
    theme.platform = platform;
    return theme;
}

// A window whose theme names the platform.
std::unique_ptr<QWidget> windowOn(PbxTargetPlatform platform, const char *language = "en")
{
    auto w = std::make_unique<QWidget>();
    // Theme and language are set on the window before it has children. Controls built later find
    // them through their parent, so a test needs to pass nothing but the window.
    setPbxTheme(w.get(), themeOn(platform));
    setLocalizationScope(w.get(), lookupAppLocalizations(QString::fromLatin1(language)));
    return w;
}

// Without a start time the state has no connectedAt, which suits the statuses before a call is
// connected.
PhoneState call(PhoneStatus status, std::optional<QDateTime> connectedAt = {})
{
    PhoneState s;
    s.status = status;
    s.connectedAt = connectedAt;
    return s;
}

} // namespace

TEST(DesktopChrome, ControlsFollowTheThemePlatform)
{
    const struct
    {
        PbxTargetPlatform platform;
        bool mac;
        int radius;
        const char *opener;
        int rail;
    } rows[] = {
        {PbxTargetPlatform::macos, true, 10, "Search  (Cmd K)", 50},
        {PbxTargetPlatform::windows, false, 8, "Search  (Ctrl K)", 10},
        {PbxTargetPlatform::host, false, 8, "Search  (Ctrl K)", 10},
    };
    for (const auto &row : rows) {
        auto w = windowOn(row.platform);
        // This child has no theme of its own, so the two checks below pass only if the lookup
        // climbs to the window.
        auto *child = new QWidget(w.get());
        EXPECT_EQ(isMacDesktop(child), row.mac);
        EXPECT_EQ(desktopControlRadius(child), row.radius);
        auto *opener = new DesktopSearchOpener(w.get());
        EXPECT_EQ(opener->text(), QString::fromUtf8(row.opener));
        // The shortcut is part of the visible text only. The accessible name leaves it out and is
        // the same on each platform.
        EXPECT_EQ(opener->accessibleName(), QStringLiteral("Search conversations and people"));
        // The inset adds the drag strip on macOS only.
        auto *inset = new DesktopTitleBarInset(new QWidget, w.get());
        EXPECT_EQ(inset->strip() != nullptr, row.mac);
        // Off macOS the strip is null, so its height is read only where there is one.
        if (inset->strip()) {
            EXPECT_EQ(inset->strip()->maximumHeight(), DesktopTitleBarInset::stripHeight);
        }
    }
    // Language and platform are independent: Polish changes the word, while the host platform
    // keeps Ctrl K.
    auto pl = windowOn(PbxTargetPlatform::host, "pl");
    EXPECT_EQ((new DesktopSearchOpener(pl.get()))->text(), QStringLiteral("Szukaj  (Ctrl K)"));
}

TEST(DesktopChrome, IconButtonStates)
{
    auto w = windowOn(PbxTargetPlatform::host);
    // The null argument is the press handler. A button without one is disabled, yet keeps its
    // tooltip and its 36 by 36 size.
    auto *off = new DesktopIconButton(lucide::search, QStringLiteral("Find"), nullptr, 18, w.get());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(off->isCheckable()); // no toggled state to announce
    EXPECT_EQ(off->toolTip(), QStringLiteral("Find"));
    EXPECT_EQ(off->size(), QSize(36, 36));
    int presses = 0;
    auto *on = new DesktopIconButton(
        lucide::search, QStringLiteral("Find"), [&] { ++presses; }, 18, w.get());
    // Selected before the click on purpose: a checkable Qt button normally toggles when clicked,
    // so a flip would show up as unchecked below. Calling setSelected is also what makes the
    // button checkable, since the one above, never selected, is not.
    on->setSelected(true);
    w->show();
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(on->isCheckable());
    EXPECT_TRUE(on->isChecked()); // a click does not flip the owner's flag
    on->setSelected(false);
    EXPECT_FALSE(on->isChecked());
}

TEST(DesktopChrome, SearchFieldReportsEveryEdit)
{
    auto w = windowOn(PbxTargetPlatform::host);
    QStringList seen;
    auto *field = new DesktopSearchField(
        QStringLiteral("Search files"), [&](const QString &t) { seen << t; }, w.get());
    w->show();
    field->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("ab"));
    // Each key press reports the whole text so far, not the added letter: typing a and b gives
    // "a", then "ab".
    EXPECT_EQ(seen, (QStringList{"a", "ab"}));
    EXPECT_EQ(field->height(), 36);
}

TEST(DesktopChrome, DragAreaAsksToMoveTheWindow)
{
    auto w = windowOn(PbxTargetPlatform::host);
    auto *area = new DesktopDragArea(nullptr, w.get());
    area->setGeometry(0, 0, 200, 40);
    w->show();
    int requests = 0;
    QObject::connect(area, &DesktopDragArea::windowMoveRequested, [&] { ++requests; });
    // The pointer travels 50 pixels sideways between press and release. That counts as a drag, and
    // the whole gesture asks for one move, not one for each mouse event.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(area, QPoint(60, 12));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_EQ(requests, 1);
    // A tap is no drag.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(requests, 1);
}

TEST(DesktopChrome, CallStatusTable)
{
    const auto &en = lookupAppLocalizations(u"en");
    const auto &pl = lookupAppLocalizations(u"pl");
    // A fixed time in UTC makes every duration below exact and independent of the machine's clock
    // and time zone.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    PhoneState consultation = call(PhoneStatus::inCall, now.addSecs(-65));
    consultation.transferStatus = TransferStatus::consulting;
    consultation.consultationPurpose = ConsultationPurpose::transfer;
    // The copy keeps the start time and the consulting status, so the purpose is the only
    // difference: a transfer reads "Consultation", a conference stays "Call". Both began 65
    // seconds ago, hence 01:05.
    PhoneState adding = consultation;
    adding.consultationPurpose = ConsultationPurpose::conference;
    // Durations are minutes and seconds, without hours: 425 s is 7 * 60 + 5, so 07:05, and 6000 s
    // is 100:00. A start 60 s in the future is held at 00:00. The upper limit is 5999:59, which is
    // 359,999 s, and 500,000 s shows the same. States with no call to show give no value at all
    // rather than an empty text.
    const std::pair<PhoneState, std::optional<QString>> rows[] = {
        {call(PhoneStatus::incoming), QStringLiteral("Incoming call")},
        {call(PhoneStatus::answering), QStringLiteral("Call")},
        {call(PhoneStatus::calling), QStringLiteral("Call")},
        {call(PhoneStatus::inCall, now.addSecs(-425)), QStringLiteral("Call, 07:05")},
        {call(PhoneStatus::inCall, now.addSecs(60)), QStringLiteral("Call, 00:00")},
        {call(PhoneStatus::inCall, now.addSecs(-6000)), QStringLiteral("Call, 100:00")},
        {call(PhoneStatus::inCall, now.addSecs(-359'999)), QStringLiteral("Call, 5999:59")},
        {call(PhoneStatus::inCall, now.addSecs(-500'000)), QStringLiteral("Call, 5999:59")},
        {consultation, QStringLiteral("Consultation, 01:05")},
        {adding, QStringLiteral("Call, 01:05")},
        {call(PhoneStatus::ready), std::nullopt},
        {call(PhoneStatus::error), std::nullopt},
        {call(PhoneStatus::connecting), std::nullopt},
    };
    for (const auto &[state, expected] : rows)
        EXPECT_EQ(desktopCallStatus(en, state, now), expected) << int(state.status);
    EXPECT_EQ(desktopCallStatus(pl, consultation, now), QStringLiteral("Konsultacja, 01:05"));
    EXPECT_EQ(desktopCallStatus(pl, call(PhoneStatus::answering), now), QStringLiteral("Rozmowa"));
    EXPECT_EQ(desktopCallStatus(pl, call(PhoneStatus::incoming), now),
              QStringLiteral("Połączenie przychodzące"));
}

TEST_F(DesktopShellTest, WindowsTitleBarTicksOnlyDuringACall)
{
    makeApp(AppOs::windows);
    open(QSize(1280, 800));
    // The cast yields null if the root has another kind of frame, so both pointers are asserted
    // before use.
    auto *frame = qobject_cast<DesktopFrame *>(root->frame());
    ASSERT_NE(frame, nullptr);
    DesktopWindowsTitleBar *bar = frame->titleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), DesktopWindowsTitleBar::barHeight);
    EXPECT_EQ(bar->status(), QString());
    EXPECT_FALSE(bar->ticking());
    // The caption buttons are indexed from left to right as minimize, maximize, close.
    EXPECT_EQ(bar->captionButton(0)->toolTip(), QStringLiteral("Minimize"));
    EXPECT_EQ(bar->captionButton(1)->accessibleName(), QStringLiteral("Maximize"));
    EXPECT_EQ(bar->captionButton(2)->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(bar->captionButton(0)->size(), QSize(46, 40));

    // The call starts at the app clock's present time, the same clock the test advances, so the
    // first reading is exactly 00:00.
    setPhone(call(PhoneStatus::inCall, app->clock->now()));
    EXPECT_EQ(bar->status(), QStringLiteral("Call, 00:00"));
    EXPECT_TRUE(bar->ticking());
    app->clock->advance(5s);
    // Advancing the clock is not enough by itself: the pending work has to run before the bar
    // shows the new time.
    settle();
    EXPECT_EQ(bar->status(), QStringLiteral("Call, 00:05"));
    shoot("windows-title-bar-call-en");

    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_EQ(bar->status(), QString());
    EXPECT_FALSE(bar->ticking());
    // Another 5 seconds after the call would let a leftover tick write a status back, so the text
    // is checked again.
    app->clock->advance(5s);
    settle();
    EXPECT_EQ(bar->status(), QString());
}

TEST_F(DesktopShellTest, OnlyWindowsHasTheAppsTitleBar)
{
    makeApp(AppOs::macos);
    open(QSize(1280, 800));
    auto *frame = qobject_cast<DesktopFrame *>(root->frame());
    ASSERT_NE(frame, nullptr);
    // The frame exists on macOS as well; only its title bar is null, and callers have to allow for
    // that.
    EXPECT_EQ(frame->titleBar(), nullptr);
    // The real host is not macOS: the rail's drag strip is the narrow one.
    auto *strip = named("rail-drag-strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->height(), 10);
}
