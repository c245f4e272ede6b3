/*
 * Drives the overlay dialogs, menus, sheets, snacks and a few widgets built on them with synthetic
 * Qt input, and checks their geometry, focus, accessible names and answers. Most tests first
 * create a RunningSystem, which decides between the desktop and the phone form, then pass a show
 * function to start(), which returns a Pending record while the overlay is open. The test sends
 * keys or clicks, spins the event loop with waitUntil until done is set, and only then reads
 * value. DialogTest supplies the 800 by 600 window that the expected pixel numbers derive from,
 * and ManualClock takes the place of real time for snacks.
 */
#include "design/language_menu.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_confirm_dialog.h"
#include "design/pbx_menu.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_privacy_link.h"
#include "design/pbx_select.h"
#include "design/pbx_snack.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text_dialog.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "design/presence_mark.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/running_system.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace halvestra;

namespace {

// Result slot shared by a running coroutine and the test. T is often an optional itself, so value
// can be filled and still hold "nothing chosen"; an empty outer optional means the task has not
// finished.
template<typename T>
struct Pending
{
    std::optional<T> value;
    // Set after value, so a test that sees done may read value straight away.
    bool done = false;
};

// Starts a show function from a coroutine and lets the test act while it waits.
template<typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    // Both the coroutine and the test hold the record. If a failed ASSERT leaves the test early,
    // the coroutine can still write its result into valid memory.
    auto pending = std::make_shared<Pending<T>>();
    // The lambda captures nothing and takes the task and the record as parameters. Parameters are
    // moved into the coroutine frame, while captures would live in this temporary closure, which
    // is destroyed at the end of the statement with the coroutine still suspended. The returned
    // task is dropped; QCoro lets the coroutine run on to its end.
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<void> {
        p->value = co_await std::move(t);
        p->done = true;
    }(std::move(task), pending);
    // QCoro tasks start eagerly, so the show function has already run up to its first suspension
    // here. That is why tests can look for the dialog right after start().
    return pending;
}

// Fixture with one active top-level window and an anchor for menus. GoogleTest builds a new one
// for each test, so overlays and focus do not carry over between tests.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // The expected positions below count on this size: 399 as the middle pixel column, 599 as
        // the last row, 800 as the full sheet width.
        window->resize(800, 600);
        setPbxTheme(window.get(), PbxTheme::light());
        // The window owns the anchor through Qt's parent link, so the raw pointer is valid as long
        // as window is.
        anchorButton = new QWidget(window.get());
        // The anchor ends at y = 40 + 44 = 84, so a menu attached below with a gap of 4 starts at
        // (40, 88).
        anchorButton->setGeometry(40, 40, 160, 44);
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window; without it focused() could return null. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    PbxOverlayLayer *layer() { return PbxOverlayLayer::of(window.get()); }
    // Null when no overlay is open; the tests use that to check that a dialog has gone.
    PbxOverlayRoute *top() { return layer()->topRoute(); }
    template<typename W>
    QList<W *> find() const
    {
        return window->findChildren<W *>();
    }
    // Looks a button up by its exact text and skips hidden ones. It returns null when nothing
    // matches, so calls that click the result directly require the dialog to be open.
    PbxButton *button(const QString &label)
    {
        for (PbxButton *b : find<PbxButton>())
            if (b->text() == label && b->isVisible())
                return b;
        return nullptr;
    }
    // The point (3, 3) of the route lies clear of a centred dialog, a bottom sheet and a menu
    // attached at (40, 88). A route must be open, since the click is sent to top().
    void clickOutside() { QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3)); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Sends a single key press, with no release, to the focused widget. Unlike QTest::keyClick it
    // can mark the press as auto-repeat, which is how a held key is imitated. Some widget must
    // have the focus.
    void key(int k, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), autoRepeat);
        // sendEvent delivers before it returns, so the event can live on the stack. If the focused
        // widget ignores the key, Qt offers it to the parents in turn.
        QApplication::sendEvent(focused(), &press);
    }

    std::unique_ptr<QWidget> window;
    QWidget *anchorButton = nullptr;
};

} // namespace

TEST_F(DialogTest, DesktopConfirmAnswersByButtonEscapeAndOutsideClick)
{
    RunningSystem os("macos");
    enum Way { confirm, cancel, escape, outside, enterAtOnce };
    // Each way of answering is paired with its expected result. enterAtOnce expects false because
    // the keep button has the focus on opening, so a Return typed too early declines instead of
    // confirming.
    const std::pair<Way, bool> rows[] = {
        {confirm, true}, {cancel, false}, {escape, false}, {outside, false}, {enterAtOnce, false}};
    for (const auto &[way, expected] : rows) {
        auto pending = start(showPbxConfirm(window.get(), QStringLiteral("Remove Anna?"),
                                            QStringLiteral("She loses access."),
                                            QStringLiteral("Remove"), QStringLiteral("Keep"),
                                            0xE18E, {{0xE117, QStringLiteral("Chats stay.")}}));
        // The call returned while the dialog is open: nothing blocked.
        ASSERT_FALSE(pending->done);
        ASSERT_NE(top(), nullptr);
        // The dialog is 440 wide and centred.
        EXPECT_EQ(top()->content()->width(), 440);
        // A 440 wide box in 800 covers pixels 180 to 619, and QRect::center() rounds (180 + 619) /
        // 2 down to 399, hence the minus one.
        EXPECT_EQ(top()->content()->geometry().center().x(), 400 - 1);
        PbxButton *keep = button(QStringLiteral("Keep"));
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(focused(), keep);
        switch (way) {
        case confirm:
            button(QStringLiteral("Remove"))->click();
            break;
        case cancel:
            keep->click();
            break;
        case escape:
            key(Qt::Key_Escape);
            break;
        case outside:
            clickOutside();
            break;
        case enterAtOnce:
            key(Qt::Key_Return);
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return pending->done; })) << way;
        EXPECT_EQ(pending->value, expected) << way;
        // The route must be gone before the next row starts, or top() could return the old dialog.
        EXPECT_EQ(top(), nullptr);
    }
}

TEST_F(DialogTest, TabStaysInsideAnOpenDialog)
{
    RunningSystem os("macos");
    // Gives Tab a possible target behind the dialog. Without another focusable widget in the
    // window, the test would pass even if the focus were not confined.
    auto *pageButton = new PbxButton(PbxButtonKind::filled, QStringLiteral("Page"), window.get());
    pageButton->setGeometry(300, 300, 100, 48);
    pageButton->show();
    auto pending = start(showPbxConfirm(window.get(), QStringLiteral("T"), QStringLiteral("B"),
                                        QStringLiteral("Yes"), QStringLiteral("No")));
    // The order is No, Yes and back to No, so the second Tab wraps at the end and the Backtab
    // wraps at the start.
    EXPECT_EQ(focused(), button(QStringLiteral("No")));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), button(QStringLiteral("Yes")));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), button(QStringLiteral("No")));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), button(QStringLiteral("Yes")));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->value, false);
}

TEST_F(DialogTest, PhoneConfirmIsABottomSheet)
{
    RunningSystem os("ios");
    // The first round clicks the area outside the sheet and expects false; the second presses the
    // confirming button and expects true.
    for (bool viaScrim : {true, false}) {
        auto pending =
            start(showPbxConfirm(window.get(), QStringLiteral("Leave?"), QStringLiteral("Body"),
                                 QStringLiteral("Leave"), QStringLiteral("Stay")));
        ASSERT_NE(top(), nullptr);
        const QRect sheet = top()->content()->geometry();
        // QRect::bottom() is top + height - 1, so a sheet that touches the lower edge of a 600
        // high window reports 599.
        EXPECT_EQ(sheet.bottom(), 599);
        EXPECT_EQ(sheet.width(), 800);
        // The integer result is 5400 / 16 = 337, the tallest the sheet may be here.
        EXPECT_LE(sheet.height(), 600 * 9 / 16);
        if (viaScrim)
            clickOutside();
        else
            button(QStringLiteral("Leave"))->click();
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_EQ(pending->value, !viaScrim);
    }
}

// The layout is plain arithmetic on sizes and rectangles, so this test needs no window and no
// fixture.
TEST(PbxMenuLayoutTest, Placement)
{
    // Sets just the overlay and the anchor. Cases that need another minimum width or window size
    // overwrite those fields afterwards.
    auto at = [](QRectF anchor) {
        PbxMenuLayout l;
        l.overlay = QSizeF(800, 600);
        l.anchor = anchor;
        return l;
    };
    // 120 high attaches; 121 floats, as does no anchor.
    EXPECT_TRUE(at(QRectF(10, 10, 100, 120)).attached());
    EXPECT_FALSE(at(QRectF(10, 10, 100, 121)).attached());
    PbxMenuLayout floating;
    floating.overlay = QSizeF(800, 600);
    EXPECT_FALSE(floating.attached());
    EXPECT_EQ(floating.width(), 360);
    // The spare width 800 - 360 = 440 is halved to 220, but of the spare height 600 - 300 = 300
    // only a third, 100, goes above, so a floating menu sits higher than the middle.
    EXPECT_EQ(floating.position(QSizeF(360, 300)), QPointF(220, 100));
    EXPECT_EQ(floating.maxHeight(), 600 - 16);
    // Left-aligned with an anchor left of the middle; right-aligned right of it.
    PbxMenuLayout left = at(QRectF(40, 40, 160, 44));
    // The anchor is only 160 wide, so the default minimum width of 220 wins.
    EXPECT_EQ(left.width(), 220);
    EXPECT_EQ(left.position(QSizeF(220, 100)), QPointF(40, 88));
    PbxMenuLayout right = at(QRectF(600, 40, 160, 44));
    // The anchor spans 600 to 760, to the right of the middle at 400, so the right edges line up
    // at 760.
    EXPECT_EQ(right.position(QSizeF(220, 100)), QPointF(760 - 220, 88));
    // Pushed inside the window, 8 from its edge.
    PbxMenuLayout edge = at(QRectF(700, 40, 96, 44));
    // Aligned with the anchor's right edge at 796, the menu would end 4 past the limit of 792, so
    // it moves left from 576 to 572.
    EXPECT_EQ(edge.position(QSizeF(220, 100)).x(), 800 - 8 - 220);
    PbxMenuLayout nearLeft = at(QRectF(2, 40, 30, 44));
    nearLeft.minWidth = 300;
    EXPECT_EQ(nearLeft.width(), 300);
    // The anchor's left edge at 2 is inside the 8 pixel margin, so the menu starts at 8 instead.
    EXPECT_EQ(nearLeft.position(QSizeF(300, 100)).x(), 8);
    // Opens above when it does not fit below and there is more room above.
    PbxMenuLayout low = at(QRectF(40, 500, 160, 44));
    // The anchor ends at 544, and the gap of 4 puts the menu's top at 548. The lower limit is 592,
    // which leaves 44.
    EXPECT_EQ(low.roomBelow(), 600 - 8 - 548);
    // A height of 200 does not fit into 44 below, while above there are 500 - 4 - 8 = 488. The
    // menu therefore ends 4 above the anchor and starts at 296.
    EXPECT_EQ(low.position(QSizeF(220, 200)).y(), 500 - 4 - 200);
    EXPECT_EQ(low.maxHeight(), low.roomAbove());
    // Equal room: below, limited to that room.
    PbxMenuLayout middle = at(QRectF(40, 296, 160, 8));
    // Above: 296 - 4 - 8 = 284. Below: 592 - (304 + 4) = 284. A menu of 400 fits neither side, so
    // this case settles the tie.
    EXPECT_DOUBLE_EQ(middle.roomAbove(), middle.roomBelow());
    EXPECT_EQ(middle.position(QSizeF(220, 400)).y(), 304 + 4);
    EXPECT_EQ(middle.maxHeight(), 284);
    // Never wider than the window less 16.
    PbxMenuLayout narrow = at(QRectF(10, 10, 100, 44));
    narrow.overlay = QSizeF(200, 600);
    narrow.minWidth = 300;
    // The window limit of 200 - 16 = 184 overrides the requested minimum of 300.
    EXPECT_EQ(narrow.width(), 184);
    // No room at all gives 0, not a negative height.
    PbxMenuLayout squeezed = at(QRectF(0, 0, 100, 44));
    squeezed.overlay = QSizeF(200, 40);
    // The anchor ends at 44 in a window 40 high, so both sides come out negative: 0 - 4 - 8 = -12
    // above and 32 - 48 = -16 below.
    EXPECT_EQ(squeezed.maxHeight(), 0);
}

TEST_F(DialogTest, MenuKeyboardNavigationAndChoice)
{
    RunningSystem os("macos");
    const QList<PbxOptionView> options{
        {QStringLiteral("Available")}, {QStringLiteral("Break")}, {QStringLiteral("Offline")}};
    auto pending = start(showPbxOptionsAt(window.get(), options, 1, QStringLiteral("Status"),
                                          PbxOptionsExtras{anchorButton}));
    // The menu itself keeps the focus and its rows do not, so casting the focused widget both
    // finds the menu and proves that the desktop form opened.
    auto *menu = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->accessibleName(), "Status");
    // Attached under the anchor with a gap of 4.
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(40, 88));
    EXPECT_EQ(menu->width(), 220);
    // The highlight starts on the current option, index 1, but it is not shown as keyboard focus
    // until a navigation key is pressed.
    EXPECT_EQ(menu->highlighted(), 1);
    EXPECT_FALSE(menu->keyboardMode());
    EXPECT_TRUE(menu->row(1)->isSelectedOption());
    EXPECT_FALSE(menu->row(1)->isFocusedByKeyboard());
    struct Step
    {
        int key;
        int highlighted;
    };
    // The steps run on from each other, starting at row 1. Down from 2 wraps to 0 and Up from 0
    // wraps to 2; with three rows the page keys land on the first and the last. Tab changes
    // nothing, so the focus cannot leave the menu.
    const Step steps[] = {{Qt::Key_Down, 2},     {Qt::Key_Down, 0}, {Qt::Key_Up, 2},
                          {Qt::Key_Home, 0},     {Qt::Key_End, 2},  {Qt::Key_PageUp, 0},
                          {Qt::Key_PageDown, 2}, {Qt::Key_Tab, 2}};
    for (const Step &s : steps) {
        key(s.key);
        EXPECT_EQ(menu->highlighted(), s.highlighted) << s.key;
        EXPECT_EQ(focused(), menu);
    }
    EXPECT_TRUE(menu->row(2)->isFocusedByKeyboard());
    // The pointer entering a row ends keyboard mode, also on the highlighted row.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->row(2), &enter);
    EXPECT_FALSE(menu->keyboardMode());
    EXPECT_FALSE(menu->row(2)->isFocusedByKeyboard());
    // A held Enter chooses nothing; a fresh key-down chooses the highlighted row.
    key(Qt::Key_Return, true);
    // Gives a wrongly accepted choice time to reach the coroutine. Without this the next check
    // could pass merely because the event loop had not run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending->done);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->value, std::optional<int>(2));
}

TEST_F(DialogTest, MenuEscapeOutsideClickEmptyListAndNoMatch)
{
    RunningSystem os("macos");
    auto escaped = start(showPbxOptionsAt(window.get(), {{QStringLiteral("A")}}, 0,
                                          QStringLiteral("T"), PbxOptionsExtras{anchorButton}));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return escaped->done; }));
    // The outer optional belongs to Pending and the inner one is the menu's answer. The
    // spelled-out type demands "finished, with nothing chosen" rather than "not finished".
    EXPECT_EQ(escaped->value, std::optional<std::optional<int>>(std::optional<int>()));

    auto outside = start(showPbxOptionsAt(window.get(), {{QStringLiteral("A")}}, 0,
                                          QStringLiteral("T"), PbxOptionsExtras{anchorButton}));
    clickOutside();
    ASSERT_TRUE(waitUntil([&] { return outside->done; }));
    EXPECT_FALSE(outside->value->has_value());

    auto empty = start(showPbxOptionsAt(window.get(), {}, -1, QStringLiteral("T"),
                                        PbxOptionsExtras{anchorButton}));
    auto *menu = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(menu, nullptr);
    // With no rows there is nothing to move to or choose, yet the menu still accepts these keys,
    // so they do not travel on to its parents. The events are built by hand here because
    // isAccepted() is read afterwards.
    for (int k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        EXPECT_TRUE(press.isAccepted()) << k;
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(empty->done);
    // A letter key is sent as well; Escape must still close the empty menu after it.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(menu, &other);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return empty->done; }));

    auto noMatch = start(showPbxOptionsAt(
        window.get(), {{QStringLiteral("A"), QStringLiteral("detail")}, {QStringLiteral("B")}}, -1,
        QStringLiteral("T"), PbxOptionsExtras{anchorButton}));
    menu = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(menu, nullptr);
    // With a selected index of -1 no row is marked as chosen, but the highlight still starts at
    // row 0 so that the keys have a place to begin.
    EXPECT_EQ(menu->highlighted(), 0);
    EXPECT_FALSE(menu->row(0)->isSelectedOption());
    EXPECT_FALSE(menu->row(1)->isSelectedOption());
    // With a detail the attached menu is at least 300 wide.
    EXPECT_EQ(menu->width(), 300);
    EXPECT_EQ(menu->row(0)->accessibleName(), "A, detail");
    QTest::mouseClick(menu->row(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return noMatch->done; }));
    EXPECT_EQ(*noMatch->value, std::optional<int>(1));
}

TEST_F(DialogTest, PhoneOptionSheetRowsAndChoice)
{
    RunningSystem os("android");
    // No anchor is given. On a phone system the options open as a sheet, so the rows are searched
    // by accessible name instead of through a PbxMenu.
    auto pending = start(showPbxOptionsAt(
        window.get(),
        {{QStringLiteral("Loud"), QStringLiteral("Every message")}, {QStringLiteral("Quiet")}}, -1,
        QStringLiteral("Notifications"),
        PbxOptionsExtras{nullptr, QStringLiteral("Close"), QStringLiteral("Footnote"), 0xE0F9,
                         QStringLiteral("Subtitle")}));
    ASSERT_NE(top(), nullptr);
    QList<QWidget *> rows;
    for (QWidget *w : top()->findChildren<QWidget *>())
        if (w->accessibleName() == "Quiet" || w->accessibleName() == "Loud, Every message")
            rows.append(w);
    // Exactly two matches are required before rows is indexed. It also shows that no inner widget
    // repeats a row's accessible name.
    ASSERT_EQ(rows.size(), 2);
    // Any detail in the list makes every row at least 56 high.
    for (QWidget *row : rows)
        EXPECT_GE(row->height(), 56);
    // The search order is not relied on; the name decides which of the two is the row to click.
    QWidget *quiet = rows[0]->accessibleName() == "Quiet" ? rows[0] : rows[1];
    QTest::mouseClick(quiet, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_EQ(*pending->value, std::optional<int>(1));

    // The close button ends the task with an empty inner optional, the same answer as Escape or an
    // outside click in the desktop menu.
    auto closed =
        start(showPbxOptionsAt(window.get(), {{QStringLiteral("A")}}, 0, QStringLiteral("T"),
                               PbxOptionsExtras{nullptr, QStringLiteral("Close")}));
    button(QStringLiteral("Close"))->click();
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_FALSE(closed->value->has_value());
}

TEST_F(DialogTest, ActionListsInBothForms)
{
    const QList<PbxActionView> actions{
        {QStringLiteral("Copy"), 0xE09E, false, {}},
        {QStringLiteral("Forward"), 0xE229, false, QStringLiteral("to a chat")},
        {QStringLiteral("Delete"), 0xE18E, true, {}}};
    {
        RunningSystem os("windows");
        auto pending = start(showPbxActionsAt(window.get(), actions,
                                              PbxActionsExtras{QStringLiteral("Message"), {}}));
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->content()->width(), 400);
        // The first ordinary action holds the focus; Tab moves on to the next row.
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->accessibleName(), "Copy");
        // Unlike the option menu, which swallows Tab, here each row takes the focus itself. Return
        // then chooses the row that has it.
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused()->accessibleName(), "Forward, to a chat");
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_EQ(pending->value->row, std::optional<int>(1));
        EXPECT_FALSE(pending->value->header.has_value());
    }
    {
        RunningSystem os("windows");
        // Without extras the dialog still has a cancel button with a default label.
        auto cancelled = start(showPbxActionsAt(window.get(), actions));
        ASSERT_NE(button(QStringLiteral("Cancel")), nullptr);
        button(QStringLiteral("Cancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
        // An empty row alone does not mean cancelled, since an answer from a header leaves row
        // empty too; dismissed() tells the two apart.
        EXPECT_TRUE(cancelled->value->dismissed());
    }
    {
        RunningSystem os("ios");
        // Only the third action is passed, so the expected answer is 0: the index counts within
        // the list given to the call, not within actions.
        auto pending = start(showPbxActionsAt(window.get(), {actions[2]}));
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->content()->width(), 800);
        QWidget *row = nullptr;
        for (QWidget *w : top()->findChildren<QWidget *>())
            if (w->accessibleName() == "Delete")
                row = w;
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->height(), 52);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_EQ(pending->value->row, std::optional<int>(0));
    }
}

// A header view can end the list with a value of its own, in the dialog and in the sheet; the
// typed form hands it back beside the rows' values.
TEST_F(DialogTest, ActionListHeadersCloseWithTheirOwnValue)
{
    const QList<PbxActionView> actions{{QStringLiteral("Copy"), 0xE09E, false, {}}};
    // Builds the header when the dialog asks for it. The button has no parent yet and is found
    // under the window once the dialog has taken it in.
    const auto headerWithButton = [](PbxRouteCloser close) -> QWidget * {
        auto *pick = new PbxButton(PbxButtonKind::outlined, QStringLiteral("Pick seven"));
        // close is captured by value because the click comes after this builder has returned. With
        // pick as the context object, the connection ends with the button.
        QObject::connect(pick, &PbxButton::clicked, pick, [close] { close(7); });
        return pick;
    };
    for (const char *osName : {"windows", "android"}) {
        SCOPED_TRACE(osName);
        RunningSystem os(osName);
        auto pending = start(showPbxActionsAt(window.get(), actions,
                                              PbxActionsExtras{{}, {}, {}, headerWithButton}));
        ASSERT_NE(button(QStringLiteral("Pick seven")), nullptr);
        button(QStringLiteral("Pick seven"))->click();
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_FALSE(pending->value->row.has_value());
        // The type is checked first because std::any_cast throws when the stored type differs.
        ASSERT_EQ(pending->value->header.type(), typeid(int));
        EXPECT_EQ(std::any_cast<int>(pending->value->header), 7);
        EXPECT_FALSE(pending->value->dismissed());
    }
    {
        RunningSystem os("windows");
        const std::vector<PbxAction<QString>> typed{
            PbxAction<QString>(QStringLiteral("copy"), QStringLiteral("Copy"), 0xE09E)};
        auto fromHeader = start(showPbxActionsWithHeader<int>(
            window.get(), typed, PbxActionsExtras{{}, {}, {}, headerWithButton}));
        button(QStringLiteral("Pick seven"))->click();
        ASSERT_TRUE(waitUntil([&] { return fromHeader->done; }));
        ASSERT_TRUE(fromHeader->value->has_value());
        // Two dereferences peel off Pending's optional and the one that is empty on dismissal. In
        // the variant that is left, index 0 is a row's value and index 1 the header's.
        EXPECT_EQ(std::get<1>(**fromHeader->value), 7);

        auto fromRow = start(showPbxActionsWithHeader<int>(
            window.get(), typed, PbxActionsExtras{{}, {}, {}, headerWithButton}));
        ASSERT_NE(focused(), nullptr);
        // The first row has the focus although the header's button is also there, so Return picks
        // the row.
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return fromRow->done; }));
        ASSERT_TRUE(fromRow->value->has_value());
        EXPECT_EQ(std::get<0>(**fromRow->value), QStringLiteral("copy"));
    }
}

TEST_F(DialogTest, PanelsCloseWithTheContentsResult)
{
    // The limit is the window less 48 in each direction, that is 752 by 552. A height of 560 is
    // cut to 552 while the width of 480 stays, and a 20 by 20 window gives 0 instead of -28.
    EXPECT_EQ(pbxDesktopPanelContentSize(QSize(480, 560), QSize(800, 600)), QSize(480, 552));
    EXPECT_EQ(pbxDesktopPanelContentSize(QSize(2000, 2000), QSize(800, 600)), QSize(752, 552));
    EXPECT_EQ(pbxDesktopPanelContentSize(QSize(480, 560), QSize(20, 20)), QSize(0, 0));
    for (const char *osName : {"macos", "android"}) {
        RunningSystem os(osName);
        // Filled by the builder below so that the test can close the panel from outside. It is
        // captured by reference and has to outlive the builder call.
        std::optional<PbxPanelHandle> handle;
        auto pending = start(showPbxPanel<QString>(
            window.get(),
            [&](const PbxPanelHandle &h) {
                handle = h;
                auto *content = new QWidget;
                content->setMinimumHeight(120);
                return content;
            },
            QSize(440, 520)));
        // The builder has to run before start() returns, since the handle is used without waiting.
        ASSERT_TRUE(handle.has_value());
        if (QByteArray(osName) == "macos") {
            EXPECT_EQ(top()->content()->size(), QSize(440, 520));
        }
        // The value passed to close() comes back as the typed result of showPbxPanel.
        handle->close(QStringLiteral("picked"));
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_EQ(*pending->value, std::optional<QString>(QStringLiteral("picked")));
    }
}

TEST(PbxDesktopTextTest, InitialSelection)
{
    // The selection runs up to the last dot, so typing replaces the name and keeps the extension:
    // "archive.tar.gz" selects the 11 characters of "archive.tar". A leading dot starts no
    // extension, so ".profile" is selected whole.
    const std::tuple<QString, int, int> rows[] = {
        {QStringLiteral("report.pdf"), 0, 6},
        {QStringLiteral("archive.tar.gz"), 0, 11},
        {QStringLiteral(".profile"), 0, 8},
        {QStringLiteral("notes"), 0, 5},
        {QString(), 0, 0},
    };
    for (const auto &[text, start, length] : rows)
        EXPECT_EQ(pbxInitialTextSelection(text), std::make_pair(start, length))
            << text.toStdString();
}

TEST_F(DialogTest, TextDialogSubmission)
{
    for (const char *osName : {"macos", "ios"}) {
        RunningSystem os(osName);
        QStringList submitted;
        // What the submission callback returns: a text is an error to display, and an empty
        // optional means accepted. The callback reads it on each call, so the test can change the
        // outcome between two attempts.
        std::optional<QString> answer = QStringLiteral("Name taken");
        auto pending = start(showPbxTextSheet(
            window.get(), QStringLiteral("Rename"), QStringLiteral("Name"), QStringLiteral("Save"),
            QStringLiteral("Cancel"),
            [&](QString text) -> QCoro::Task<std::optional<QString>> {
                submitted << text;
                co_return answer;
            },
            QStringLiteral("report.pdf")));
        QCoreApplication::processEvents();
        PbxTextField *field = nullptr;
        for (PbxTextField *f : find<PbxTextField>())
            if (f->isVisible())
                field = f;
        ASSERT_NE(field, nullptr) << osName;
        PbxButton *save = button(QStringLiteral("Save"));
        ASSERT_NE(save, nullptr);
        if (QByteArray(osName) == "macos") {
            EXPECT_EQ(field->edit()->selectedText(), "report");
        }
        EXPECT_TRUE(save->isEnabled());
        // Blanks count as empty, so the button is disabled.
        field->setText(QStringLiteral("   "));
        EXPECT_FALSE(save->isEnabled());
        // Emitting the signal goes round the disabled button, which shows that the submission path
        // refuses blank text on its own.
        Q_EMIT field->submitted();
        EXPECT_TRUE(submitted.isEmpty());
        field->setText(QStringLiteral("  new name  "));
        save->click();
        ASSERT_TRUE(waitUntil([&] { return !field->errorText().isEmpty(); }));
        // The text reaches the callback without its outer spaces.
        EXPECT_EQ(submitted, QStringList({"new name"}));
        EXPECT_EQ(field->errorText(), "Name taken");
        // After a rejected submission the dialog stays open and can be used again for another
        // attempt.
        EXPECT_TRUE(save->isEnabled());
        EXPECT_FALSE(pending->done);
        answer.reset();
        // The second attempt goes through the field's own signal, with the error still showing and
        // the text unchanged.
        Q_EMIT field->submitted();
        ASSERT_TRUE(waitUntil([&] { return pending->done; }));
        EXPECT_EQ(pending->value, true);
    }
}

TEST_F(DialogTest, TextDialogEmptyStartAndLateResult)
{
    RunningSystem os("macos");
    // Holds the submission open until the test sets it. The flag is shared because the submission
    // runs on after the dialog has closed.
    std::shared_ptr<bool> release = std::make_shared<bool>(false);
    auto pending =
        start(showPbxDesktopText(window.get(), QStringLiteral("New folder"), QStringLiteral("Name"),
                                 QStringLiteral("Create"), QStringLiteral("Cancel"),
                                 [release](QString) -> QCoro::Task<std::optional<QString>> {
                                     QTimer timer;
                                     timer.setSingleShot(true);
                                     // Starts the single-shot timer again every 5 ms until the
                                     // flag is set, so the event loop stays free while the
                                     // submission is pending.
                                     while (!*release) {
                                         timer.start(5);
                                         co_await timer;
                                     }
                                     co_return std::nullopt;
                                 }));
    PbxButton *create = button(QStringLiteral("Create"));
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->isEnabled());
    PbxTextField *field = nullptr;
    for (PbxTextField *f : find<PbxTextField>())
        if (f->isVisible())
            field = f;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(focused(), field->edit());
    field->setText(QStringLiteral("Docs"));
    create->click();
    // The text is valid now, so the button is disabled only because a submission is running; a
    // second click cannot start another.
    EXPECT_FALSE(create->isEnabled());
    // Closed while the submission runs: the late acceptance changes nothing.
    button(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    // Cancelling answers false at once and does not wait for the submission.
    EXPECT_EQ(pending->value, false);
    *release = true;
    // Covers several 5 ms rounds, so the late acceptance has arrived by the time of the last
    // check.
    QTest::qWait(30);
    EXPECT_EQ(top(), nullptr);
}

namespace {

// A clock the test moves by hand.
struct ManualClock
{
    struct Entry
    {
        std::chrono::milliseconds at;
        std::function<void()> fn;
        // Also set when the entry fires, so it really means "must not run any more".
        bool cancelled = false;
    };
    std::chrono::milliseconds now{0};
    // Entries are never removed; finished ones are skipped through their flag.
    QList<std::shared_ptr<Entry>> entries;

    // The returned function captures this, so the clock must outlive every later call to it. The
    // cancel function holds only its entry and does not touch the clock.
    PbxScheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> fn) {
            auto entry = std::make_shared<Entry>(Entry{now + delay, std::move(fn)});
            entries.append(entry);
            return std::function<void()>([entry] { entry->cancelled = true; });
        };
    }
    void advance(std::chrono::milliseconds by)
    {
        // Time moves before the callbacks run, so work they schedule is counted from the new time.
        // A snack that appears during this step gets its full duration afterwards.
        now += by;
        // Loops over a copy because a callback may schedule more work, and appending to the list
        // in use could invalidate the iteration. New entries wait for the next call, and due ones
        // run in the order they were added, not by due time.
        for (const auto &e : QList(entries))
            if (!e->cancelled && e->at <= now) {
                // Marked before the call, so the callback cannot cause the same entry to run
                // twice.
                e->cancelled = true;
                e->fn();
            }
    }
};

} // namespace

TEST_F(DialogTest, SnackTimingAndReplacement)
{
    using namespace std::chrono_literals;
    ManualClock clock;
    // Has to come before the first snack, or that snack would be timed by the real clock.
    layer()->setScheduler(clock.scheduler());
    showPbxSnack(window.get(), QStringLiteral("Saved."));
    ASSERT_NE(layer()->snack(), nullptr);
    EXPECT_TRUE(layer()->snack()->isVisible());
    // One millisecond short of the 4000 ms that a plain snack stays; the next step reaches the
    // limit exactly.
    clock.advance(3999ms);
    EXPECT_NE(layer()->snack(), nullptr);
    clock.advance(1ms);
    EXPECT_EQ(layer()->snack(), nullptr);

    // A new snack replaces the visible one at once; the first one's timer no longer matters.
    showPbxSnack(window.get(), QStringLiteral("First."));
    clock.advance(3000ms);
    int undone = 0;
    showPbxSnack(window.get(), QStringLiteral("Deleted."), QStringLiteral("Undo"),
                 [&] { ++undone; });
    EXPECT_EQ(layer()->snack()->text(), "Deleted.");
    // The replaced snack must have left the layer's object tree at once, not merely be hidden.
    EXPECT_EQ(layer()->findChildren<PbxSnack *>().size(), 1);
    // With an action it does not leave on its own.
    clock.advance(60s);
    // "First." was due at 8 s on this clock, which now stands at 67 s. A leftover timer would have
    // removed the new snack by now.
    ASSERT_NE(layer()->snack(), nullptr);
    layer()->snack()->actionButton()->click();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(layer()->snack(), nullptr);
}

TEST_F(DialogTest, SelectReportsOnlyAChangedChoice)
{
    RunningSystem os("macos");
    QList<int> changes;
    auto *select = new PbxSelect(
        QStringLiteral("Ringtone"), {{QStringLiteral("Classic")}, {QStringLiteral("Soft")}}, 0,
        [&](int i) { changes << i; }, window.get());
    select->setGeometry(100, 300, 300, 80);
    select->show();
    EXPECT_EQ(select->shownText(), "Classic");
    EXPECT_EQ(select->field()->accessibleName(), "Ringtone: Classic");
    select->field()->setFocus(Qt::TabFocusReason);
    // Opens the list from the keyboard, as a user who has tabbed to the field would.
    QTest::keyClick(select->field(), Qt::Key_Return);
    auto *menu = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(menu, nullptr);
    // Attached to the field and at least as wide as it.
    EXPECT_EQ(menu->width(), 300);
    // The menu opens on the current entry, so Return picks index 0 again. It closes, but nothing
    // is reported because the value is the same.
    key(Qt::Key_Return);
    // Waits for the closing before changes is read; an empty list seen earlier would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return !select->isOpen(); }));
    EXPECT_TRUE(changes.isEmpty());
    select->open();
    menu = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(menu, nullptr);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !select->isOpen(); }));
    EXPECT_TRUE(changes.isEmpty());
    select->open();
    // Moves from 0 to 1, the only one of the three openings that ends in a different value.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !select->isOpen(); }));
    EXPECT_EQ(changes, QList<int>({1}));
}

TEST_F(DialogTest, LanguageMenuNamesAndChoices)
{
    RunningSystem os("macos");
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    LocaleController controller(storage);
    // The controller reads the stored language on its own after construction. Waiting for that
    // read keeps a late load from mixing with the choices below.
    ASSERT_TRUE(waitUntil([&] { return storage->calls.contains("read halvestra.locale"); }));
    // The menu takes its current language and its texts from this scope, not from the controller.
    setLocalizationScope(window.get(), lookupAppLocalizations(u"en"));
    auto *menu = new LanguageMenu(&controller, false, window.get());
    menu->setGeometry(600, 20, 80, 44);
    menu->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->languageCode(), "en");
    EXPECT_EQ(menu->accessibleName(), "Language: en");
    EXPECT_GE(menu->sizeHint().width(), 44);
    EXPECT_EQ(menu->sizeHint().height(), 44);

    // Closing without a choice writes nothing.
    menu->open();
    auto *list = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->accessibleName(), "Language");
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->row(0)->accessibleName(), "Polski");
    EXPECT_EQ(list->row(1)->accessibleName(), "English");
    EXPECT_TRUE(list->row(1)->isSelectedOption());
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menu->isOpen(); }));
    // The storage records its calls by name, so a missing write can be checked directly.
    EXPECT_FALSE(storage->calls.contains("write halvestra.locale"));

    // Choosing the active language writes it again.
    menu->open();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storage->calls.contains("write halvestra.locale"); }));
    EXPECT_EQ(storage->values.value("halvestra.locale"), "en");
    EXPECT_EQ(controller.state().languageCode, std::optional<QString>("en"));

    // Only the scope changes; the controller's state is still "en". The checks that follow
    // therefore prove that the code, the name and the selected row come from the scope.
    setLocalizationScope(window.get(), lookupAppLocalizations(u"pl"));
    menu->update();
    QCoreApplication::processEvents();
    menu->repaint();
    EXPECT_EQ(menu->languageCode(), "pl");
    EXPECT_EQ(menu->accessibleName(), "Język: pl");
    menu->open();
    list = qobject_cast<PbxMenu *>(focused());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->accessibleName(), "Język");
    EXPECT_TRUE(list->row(0)->isSelectedOption());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storage->values.value("halvestra.locale") == "en"; }));
    EXPECT_EQ(controller.state().languageCode, std::optional<QString>("en"));
}

TEST_F(DialogTest, PrivacyPolicyLinkOpensThePageOrTellsTheAddress)
{
    using namespace std::chrono_literals;
    EXPECT_EQ(pbxPrivacyPolicyUrl(QStringLiteral("en")).toString(),
              "https://tamor.io/privacy/#english");
    EXPECT_EQ(pbxPrivacyPolicyUrl(QStringLiteral("pl")).toString(), "https://tamor.io/privacy/");

    ManualClock clock;
    layer()->setScheduler(clock.scheduler());
    setLocalizationScope(window.get(), lookupAppLocalizations(u"pl"));
    auto *link = new PrivacyPolicyLink(window.get());
    link->setGeometry(300, 500, 240, 44);
    link->show();
    EXPECT_EQ(link->button()->text(), "Polityka prywatności");
    QList<QUrl> opened;
    bool succeed = true;
    // Replaces the real opener, so no browser starts. Both variables are captured by reference,
    // which lets the test switch to failure later.
    link->setOpener([&](const QUrl &url) {
        opened << url;
        return succeed;
    });
    link->button()->click();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0].toString(), "https://tamor.io/privacy/");
    QCoreApplication::processEvents();
    EXPECT_EQ(layer()->snack(), nullptr);

    // A failure queues behind the visible snack instead of replacing it.
    succeed = false;
    showPbxSnack(window.get(), QStringLiteral("Earlier."));
    link->button()->click();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(layer()->snack()->text(), "Earlier.");
    // The count leaves out the snack on display: "Earlier." is visible and one message waits.
    EXPECT_EQ(layer()->queuedSnacks(), 1);
    // Ends the first snack and brings up the queued one. Its own 4 s start only now, so a second
    // advance is needed to remove it.
    clock.advance(4s);
    ASSERT_NE(layer()->snack(), nullptr);
    EXPECT_EQ(layer()->snack()->text(), "Nie udało się otworzyć polityki prywatności. Otwórz "
                                        "tamor.io/privacy w przeglądarce.");
    clock.advance(4s);
    EXPECT_EQ(layer()->snack(), nullptr);

    // The user left the screen before the answer: nothing is shown.
    setLocalizationScope(window.get(), lookupAppLocalizations(u"en"));
    // succeed is still false, so a message would be due; only hiding the link before the answer is
    // handled keeps it away. The language is read again at each click, which is why the fragment
    // now matches the English scope.
    link->button()->click();
    link->hide();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened[2].fragment(), "english");
    QCoreApplication::processEvents();
    EXPECT_EQ(layer()->snack(), nullptr);
}

TEST_F(DialogTest, TypedOptionsAndActionsOverTheChoiceRecords)
{
    enum class Level { all, mentions, none };
    // The values are an enum and the menu works with positions, so each choice has to be mapped
    // back to its option. The second entry also has a detail and a function that builds a mark for
    // its row.
    const std::vector<PbxOption<Level>> levels{
        {Level::all, QStringLiteral("All messages")},
        {Level::mentions, QStringLiteral("Mentions"), QStringLiteral("Only @you"),
         [](QWidget *parent) { return new PresenceMark(PresenceShape::available, 10, parent); }},
        {Level::none, QStringLiteral("Nothing")}};
    for (const char *osName : {"macos", "android"}) {
        RunningSystem os(osName);
        auto pending =
            start(showPbxOptions(window.get(), levels, Level::mentions, QStringLiteral("Notify"),
                                 PbxOptionsExtras{anchorButton}));
        ASSERT_NE(top(), nullptr);
        // The same call is used for both systems. On the phone form the focused widget is no
        // PbxMenu, so the cast gives null and the row is clicked in the sheet instead.
        if (auto *menu = qobject_cast<PbxMenu *>(focused())) {
            // An equal value (not the same object) selects its option.
            EXPECT_TRUE(menu->row(1)->isSelectedOption());
            EXPECT_EQ(menu->row(1)->findChildren<PresenceMark *>().size(), 1);
            // Goes from index 1 to 2, the same option that the other branch clicks.
            key(Qt::Key_Down);
            key(Qt::Key_Return);
        } else {
            QWidget *nothing = nullptr;
            for (QWidget *w : top()->findChildren<QWidget *>())
                if (w->accessibleName() == "Nothing")
                    nothing = w;
            ASSERT_NE(nothing, nullptr);
            QTest::mouseClick(nothing, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return pending->done; })) << osName;
        ASSERT_TRUE(pending->value->has_value()) << osName;
        // The answer is a record around the value, and the optional around that record is empty
        // only when nothing was chosen.
        EXPECT_EQ((*pending->value)->value, Level::none) << osName;
    }
    RunningSystem os("macos");
    // The entry flagged true comes first here on purpose: the dialog must list it last.
    const QList<PbxAction<int>> actions{{7, QStringLiteral("Remove"), 0xE18E, true},
                                        {3, QStringLiteral("Edit"), 0xE1F9}};
    auto chosen = start(showPbxActions(window.get(), actions));
    // The ordinary action is listed (and focused) first.
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->accessibleName(), "Edit");
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return chosen->done; }));
    // The answer is the action's own value, not its position, so moving the rows does not change
    // what the caller gets.
    EXPECT_EQ(*chosen->value, std::optional<int>(7));
    EXPECT_EQ(pbxSelectedIndex(levels, Level::none), 2);
    EXPECT_EQ(pbxChoiceItems(levels).at(1).label, "Mentions");
}
