/*
 * Checks the design components by their numbers and rules: colours by state, sizes, layout, taps,
 * keyboard focus and what assistive technology is told. Size and colour rules are mostly asked
 * through static or free functions, while tests of focus show the widgets in an active window
 * first. Expected colours are looked up in the theme's palette and not written out, so a change of
 * palette does not break them. Each test builds its own widgets and shares no state with the
 * others.
 */
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_count_badge.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_facts_card.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_list_row.h"
#include "design/pbx_logo.h"
#include "design/pbx_meter.h"
#include "design/pbx_page_header.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_search_field.h"
#include "design/pbx_segmented.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_status_line.h"
#include "design/pbx_step_scaffold.h"
#include "design/pbx_tab_bar.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "design/presence_mark.h"

#include "support/running_system.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

TEST(PbxButtonTest, LooksByKindAndState)
{
    // Colours are held as pointers to palette members, so one table serves both the light and the
    // dark palette.
    struct Row
    {
        PbxButtonKind kind;
        // Filled by position: disabled, pressed, hovered, focused.
        PbxButtonStates states;
        bool destructive;
        QColor PbxColors::*background; // nullptr: transparent
        QColor PbxColors::*foreground;
        qreal border;
    };
    using C = PbxColors;
    // The second row sets three states at once: disabled wins over pressed and hovered. Two rows
    // further on, pressed wins over hovered. Focus changes the border to 2 and leaves the colours
    // as they were.
    const Row rows[] = {
        {PbxButtonKind::filled, {}, false, &C::primary, &C::onPrimary, 0},
        {PbxButtonKind::filled, {true, true, true, false}, false, &C::muted, &C::textMuted, 0},
        {PbxButtonKind::filled,
         {false, false, true, false},
         false,
         &C::primaryHover,
         &C::onPrimary,
         0},
        {PbxButtonKind::filled,
         {false, true, true, false},
         false,
         &C::primaryPressed,
         &C::onPrimary,
         0},
        {PbxButtonKind::filled, {false, false, false, true}, false, &C::primary, &C::onPrimary, 2},
        {PbxButtonKind::filled, {}, true, &C::dangerFill, &C::onDanger, 0},
        {PbxButtonKind::filled, {true, false, false, false}, true, &C::muted, &C::textMuted, 0},
        {PbxButtonKind::outlined, {}, false, &C::surface, &C::text, 1},
        {PbxButtonKind::outlined, {false, true, false, false}, false, &C::muted, &C::text, 1},
        {PbxButtonKind::outlined, {false, false, false, true}, false, &C::surface, &C::text, 2},
        {PbxButtonKind::text, {}, false, nullptr, &C::primary, 0},
        {PbxButtonKind::text,
         {false, true, false, false},
         false,
         &C::primarySoft,
         &C::primaryPressed,
         0},
        {PbxButtonKind::text, {false, false, false, true}, false, nullptr, &C::primary, 2},
        {PbxButtonKind::icon, {true, false, false, false}, false, nullptr, &C::outline, 0},
        {PbxButtonKind::icon, {false, true, false, false}, false, &C::muted, &C::textMuted, 0},
    };
    for (const PbxColors *colors : {&PbxColors::light(), &PbxColors::dark()}) {
        for (const Row &row : rows) {
            const PbxButtonLook look =
                resolvePbxButtonLook(row.kind, *colors, row.states, row.destructive);
            const QColor bg = row.background ? colors->*row.background : QColor(Qt::transparent);
            // Compares the channel values only, since QColor's own equality also looks at how the
            // colour is stored.
            EXPECT_EQ(look.background.rgba(), bg.rgba()) << int(row.kind);
            EXPECT_EQ(look.foreground, colors->*row.foreground) << int(row.kind);
            EXPECT_EQ(look.borderWidth, row.border) << int(row.kind);
            // The colour of the border is fixed by this table only for focused buttons; for the
            // others just the width is checked.
            if (row.states.focused) {
                EXPECT_EQ(look.border, colors->focus);
            }
        }
    }
    // Hover lightens and press darkens in the dark theme; both darken in the light one.
    EXPECT_GT(PbxColors::dark().primaryHover.lightness(), PbxColors::dark().primary.lightness());
    EXPECT_LT(PbxColors::dark().primaryPressed.lightness(), PbxColors::dark().primary.lightness());
    EXPECT_LT(PbxColors::light().primaryPressed.lightness(),
              PbxColors::light().primaryHover.lightness());
}

TEST(PbxButtonTest, SizesAndKeyboardFocusRing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *filled = new PbxButton(PbxButtonKind::filled, QStringLiteral("OK"));
    auto *small = new PbxButton(PbxButtonKind::outlined, QStringLiteral("OK"));
    small->setSmall(true);
    auto *icon = PbxButton::iconButton(0xE151, QStringLiteral("Search"));
    layout->addWidget(filled);
    layout->addWidget(small);
    layout->addWidget(icon);
    window.show();
    window.activateWindow();
    // Focus is given only in an active window, so the checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(filled->sizeHint().height(), 48);
    EXPECT_GE(filled->sizeHint().width(), 64);
    EXPECT_EQ(small->sizeHint().height(), 40);
    EXPECT_EQ(icon->size(), QSize(44, 44));
    EXPECT_EQ(icon->accessibleName(), "Search");
    // The reason for the focus decides about the ring: a mouse click shows none, the Tab key does.
    filled->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(filled->focusRingVisible());
    small->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(small->focusRingVisible());
    // The outlined button's usual border of 1 grows to 2 with the ring.
    EXPECT_EQ(small->look().borderWidth, 2);
    int clicks = 0;
    QObject::connect(small, &PbxButton::clicked, [&] { ++clicks; });
    // Return has to press the focused button just as a click does.
    QTest::keyClick(small, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

TEST(PbxTextFieldTest, BorderByState)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new PbxTextField;
    auto *other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const PbxColors &c = pbxColorsOf(field);
    // Showing the window may have put the focus into the field, so it is moved away before the
    // resting border is checked.
    other->setFocus();
    EXPECT_EQ(field->border().width, 1);
    EXPECT_EQ(field->border().color, c.outline);
    field->edit()->setFocus();
    ASSERT_TRUE(field->edit()->hasFocus());
    EXPECT_EQ(field->border().width, 2);
    EXPECT_EQ(field->border().color, c.focus);
    // An error takes over the colour, while focus still decides the width: 2 and danger with
    // focus, 1 and danger without.
    field->setErrorText(QStringLiteral("Bad"));
    EXPECT_EQ(field->border().width, 2);
    EXPECT_EQ(field->border().color, c.danger);
    other->setFocus();
    EXPECT_EQ(field->border().width, 1);
    EXPECT_EQ(field->border().color, c.danger);
    // The error is cleared first, as its colour would otherwise be in play when the disabled
    // border is checked.
    field->setErrorText({});
    field->setEnabled(false);
    EXPECT_EQ(field->border().color, c.border);

    auto *search = new PbxSearchField(QStringLiteral("Search"), {});
    layout->addWidget(search);
    EXPECT_EQ(search->border().color, c.hairline);
    // The hairline colour is used but fully transparent, so a resting search field shows no
    // outline.
    EXPECT_EQ(search->border().color.alpha(), 0);
    QStringList seen;
    QObject::connect(search, &PbxTextField::textChanged, [&](const QString &t) { seen << t; });
    search->edit()->setFocus();
    QTest::keyClicks(search->edit(), QStringLiteral("ab"));
    // Each key reports the whole text so far, not just the new character.
    EXPECT_EQ(seen, QStringList({"a", "ab"}));
    EXPECT_EQ(search->sizeHint().height(), 44);
}

TEST(PbxAvatarTest, InitialOfAName)
{
    // Leading spaces and digits are skipped, so "123 bob" gives B and "42" gives nothing. Other
    // signs are taken as they are, hence the bracket. Letters are put in upper case beyond ASCII
    // too, and an emoji, two UTF-16 units long, has to come out whole.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("  anna maria "), QStringLiteral("A")},
        {QStringLiteral("123 bob"), QStringLiteral("B")},
        {QStringLiteral("(Ewa) Nowak"), QStringLiteral("(")},
        {QStringLiteral("42"), QString()},
        {QString(), QString()},
        {QStringLiteral("łucja"), QStringLiteral("Ł")},
        {QStringLiteral("\t  żaneta\nkot"), QStringLiteral("Ż")},
        {QStringLiteral("😀x"), QStringLiteral("😀")},
    };
    for (const auto &[name, initial] : rows)
        EXPECT_EQ(PbxAvatar::initialsOf(name), initial) << name.toStdString();
}

TEST(PbxAvatarTest, SizesOfInitialAndPresence)
{
    EXPECT_DOUBLE_EQ(PbxAvatar::initialFontSize(44), 15);
    EXPECT_DOUBLE_EQ(PbxAvatar::initialFontSize(32), 12);
    // 27.2 is 0.34 of 80, while 32 gives 12 and not 10.88: small avatars do not follow that share.
    EXPECT_DOUBLE_EQ(PbxAvatar::initialFontSize(80), 27.2);
    EXPECT_EQ(PbxAvatar::presenceSize(44), 13);
    EXPECT_DOUBLE_EQ(PbxAvatar::presenceRing(44), 2);
    // One pixel more than 44 moves both values up a step: the mark from 13 to 14 and its ring from
    // 2 to 2.5.
    EXPECT_EQ(PbxAvatar::presenceSize(45), 14);
    EXPECT_DOUBLE_EQ(PbxAvatar::presenceRing(45), 2.5);
    EXPECT_EQ(PbxAvatar::presenceSize(20), 11);
    EXPECT_DOUBLE_EQ(PbxAvatar::squareRadius(44), 0.28 * 44);
    // Larger avatars have relatively squarer corners: 0.28 of 44 is 12.32, 0.24 of 72 is 17.28.
    EXPECT_DOUBLE_EQ(PbxAvatar::squareRadius(72), 0.24 * 72);

    // An avatar without a usable initial shows the person glyph: the centre is not the fill.
    PbxAvatar avatar(44);
    avatar.setName(QStringLiteral("42"));
    // grab() paints the widget without showing it.
    const QImage image = avatar.grab().toImage();
    const QColor fill = pbxColorsOf(&avatar).muted;
    bool glyph = false;
    // Looks through the middle 24 by 24 pixels and stops at the first one that differs from the
    // fill.
    for (int y = 10; y < 34 && !glyph; ++y)
        for (int x = 10; x < 34 && !glyph; ++x)
            glyph = image.pixelColor(x, y) != fill;
    EXPECT_TRUE(glyph);
    // The avatar itself is kept out of the accessibility tree.
    EXPECT_EQ(pbxAccessibleRole(&avatar), PbxAccessibleRole::hidden);
}

TEST(PresenceMarkTest, Geometry)
{
    const PbxColors &c = PbxColors::light();
    EXPECT_DOUBLE_EQ(presenceGeometry(PresenceShape::unavailable, 10, c).edgeWidth, 1.5);
    EXPECT_DOUBLE_EQ(presenceGeometry(PresenceShape::unavailable, 14, c).edgeWidth, 2.0);
    // 2.1 is 0.15 of 14, a product that floating point cannot hold exactly, hence the tolerance.
    EXPECT_NEAR(presenceGeometry(PresenceShape::doNotDisturb, 14, c).edgeWidth, 2.1, 1e-9);
    EXPECT_DOUBLE_EQ(presenceGeometry(PresenceShape::away, 12, c).edgeWidth, 3);
    const PresenceGeometry ringing = presenceGeometry(PresenceShape::ringing, 20, c);
    EXPECT_DOUBLE_EQ(ringing.dotDiameter, 7);
    EXPECT_EQ(ringing.color, c.primary);
    const PresenceGeometry busy = presenceGeometry(PresenceShape::busy, 20, c);
    EXPECT_TRUE(busy.solid);
    EXPECT_DOUBLE_EQ(busy.barWidth, 11);
    EXPECT_DOUBLE_EQ(busy.barHeight, 2.5);
    // The bar is an eighth of the size at 20, which would be 1 at 8. The expected 1.5 shows that
    // it does not shrink in proportion on small marks.
    EXPECT_DOUBLE_EQ(presenceGeometry(PresenceShape::busy, 8, c).barHeight, 1.5);
    EXPECT_EQ(presenceGeometry(PresenceShape::available, 10, c).color, c.successStrong);
    EXPECT_EQ(toString(PresenceShape::doNotDisturb), "PresenceShape.doNotDisturb");
}

TEST(PbxIconTileTest, RadiusAndIconBySize)
{
    // The radius is no fixed share of the size: 10 is a quarter of 40, but 44 gets 12 and not 11.
    EXPECT_EQ(PbxIconTile::radiusFor(40), 10);
    EXPECT_EQ(PbxIconTile::radiusFor(44), 12);
    EXPECT_EQ(PbxIconTile::radiusFor(56), 16);
    EXPECT_EQ(PbxIconTile::iconSizeFor(44), 20);
    EXPECT_EQ(PbxIconTile::iconSizeFor(64), 28);
    const auto [fill, icon] = tileColors(PbxTileTone::destructive, PbxColors::dark());
    EXPECT_EQ(fill, PbxColors::dark().dangerSoft);
    EXPECT_EQ(icon, PbxColors::dark().danger);
}

TEST(PbxListRowTest, PaddingCapWithTrailingViews)
{
    PbxListRow row(QStringLiteral("Title"));
    EXPECT_EQ(row.effectivePadding().right(), 20);
    row.addTrailing(new QWidget);
    // A trailing view caps the right padding at 8, down from the usual 20.
    EXPECT_EQ(row.effectivePadding().right(), 8);
    row.setPadding(QMargins(20, 10, 4, 10));
    // The cap only lowers the padding: a value of 4 is below 8 already and stays.
    EXPECT_EQ(row.effectivePadding().right(), 4);
    EXPECT_EQ(row.sizeHint().height(), 68);
    PbxListRow tall(QStringLiteral("Title"));
    tall.setMinHeight(40);
    tall.setSubtitle(QStringLiteral("Sub"));
    // Top padding, title line, gap, subtitle line and bottom padding make 63. That is more than
    // the minimum of 40, so the content decides the height.
    EXPECT_EQ(tall.sizeHint().height(), 10 + 22 + 1 + 20 + 10);
}

TEST(PbxListRowTest, FeedbackOnlyWhenTappable)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *inert = new PbxListRow(QStringLiteral("Inert"));
    // Selected but without a tap handler: the row has a background of its own that a press must
    // not change.
    inert->setSelected(true);
    int taps = 0;
    auto *tappable = new PbxListRow(QStringLiteral("Tap"));
    tappable->setOnTap([&] { ++taps; });
    layout->addWidget(inert);
    layout->addWidget(tappable);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const PbxColors &c = pbxColorsOf(inert);
    QTest::mousePress(inert, Qt::LeftButton, {}, QPoint(10, 10));
    // Still the selection colour while the button is held, not the muted one a tappable row shows.
    EXPECT_EQ(inert->backgroundColor(), c.primarySoft);
    QTest::mouseRelease(inert, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(tappable->backgroundColor().alpha(), 0);
    QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(tappable->backgroundColor(), c.muted);
    // The tap is complete with the release inside the row.
    QTest::mouseRelease(tappable, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    // The click may have left the focus here already, and setting it again would then bring no new
    // focus event with the Tab reason.
    tappable->clearFocus();
    tappable->setFocus(Qt::TabFocusReason);
    // Keyboard focus shows in the same colour as selection.
    EXPECT_EQ(tappable->backgroundColor(), c.primarySoft);
    QTest::keyClick(tappable, Qt::Key_Space);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(pbxAccessibleRole(tappable), PbxAccessibleRole::button);
    // The role follows the tap handler: a row that does nothing must not be announced as a button.
    EXPECT_EQ(pbxAccessibleRole(inert), PbxAccessibleRole::container);
}

TEST(PbxHeadersTest, PageHeaderMinimumHeightWithActions)
{
    PbxPageHeader bare(QStringLiteral("Calls"));
    EXPECT_EQ(bare.titleRow()->minimumHeight(), 0);
    PbxPageHeader withAction(QStringLiteral("Calls"), {new QWidget});
    // Actions raise the title row to 44; without them it sets no minimum.
    EXPECT_EQ(withAction.titleRow()->minimumHeight(), 44);
    EXPECT_EQ(pbxAccessibleRole(withAction.titleView()), PbxAccessibleRole::heading);
    PbxGroupHeader group(QStringLiteral("RECENT"), QMargins(20, 18, 20, 4));
    EXPECT_EQ(pbxAccessibleRole(&group), PbxAccessibleRole::heading);
    EXPECT_EQ(group.accessibleName(), "RECENT");
}

TEST(PbxStatusLineTest, PaddingHeightAndBackgroundByTone)
{
    PbxStatusLine broken;
    broken.setStatus(QStringLiteral("Down"), PbxStatusTone::broken);
    // A broken status is drawn as a filled band, which needs padding at the sides; a ready one is
    // plain text without any.
    EXPECT_EQ(broken.rowPadding(), QMargins(12, 0, 12, 0));
    EXPECT_TRUE(broken.hasBackground());
    EXPECT_EQ(broken.rowMinimumHeight(), 36);
    PbxStatusLine ready;
    ready.setStatus(QStringLiteral("Ready"), PbxStatusTone::ready);
    EXPECT_EQ(ready.rowPadding(), QMargins());
    EXPECT_FALSE(ready.hasBackground());
    EXPECT_EQ(ready.heightForWidth(320), 20);
    int runs = 0;
    ready.setAction(QStringLiteral("Retry"), [&] { ++runs; });
    // The action alone brings the right padding and the minimum height of 36, even though the tone
    // is still ready.
    EXPECT_EQ(ready.rowPadding().right(), 4);
    EXPECT_EQ(ready.rowMinimumHeight(), 36);
    ready.actionButton()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ready.actionButton()->look().foreground, pbxColorsOf(&ready).primary);
    // A new status keeps the action set earlier, and its button takes the colour of the new tone.
    // The detail is joined to the text in the accessible name.
    ready.setStatus(QStringLiteral("Down"), PbxStatusTone::broken, QStringLiteral("detail"));
    EXPECT_EQ(ready.actionButton()->look().foreground, pbxColorsOf(&ready).danger);
    EXPECT_EQ(ready.accessibleName(), "Down, detail");
    // A live region, so that a change of status can be announced without the focus moving there.
    EXPECT_EQ(pbxAccessibleRole(&ready), PbxAccessibleRole::liveRegion);
}

TEST(PbxDecisionBannerTest, ActionsShareTheWidthEqually)
{
    QList<QWidget *> actions;
    // Labels of very different length, to show that the width does not follow the text.
    for (const char *label : {"A", "A much longer label", "C"})
        actions.append(new PbxButton(PbxButtonKind::outlined, QString::fromLatin1(label)));
    PbxDecisionBanner banner(QStringLiteral("Failed"), QStringLiteral("Body"), 0xE077,
                             PbxTileTone::destructive, actions, false);
    banner.resize(400, 200);
    banner.show();
    // Gives the layout its turn, so that the buttons have their final geometry.
    QCoreApplication::processEvents();
    // 400 less 16 at both sides and two gaps of 8 leaves 352, which is 117 for each button with 1
    // left over; the tolerance takes up that rest.
    const int expected = (400 - 2 * 16 - 2 * 8) / 3;
    for (QWidget *action : actions)
        EXPECT_NEAR(action->width(), expected, 1);
    // QRect::right() is the last pixel inside the rectangle, one short of the edge, so 1 more is
    // taken off to get the gap.
    EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 8);
}

TEST(PbxCardsTest, MeterFactsAndScaffold)
{
    // Values outside 0 to 1 are clamped: 1.4 is shown as 1 and -0.2 as 0.
    PbxMeter full(1.4);
    EXPECT_EQ(full.shownValue(), 1.0);
    PbxMeter empty(-0.2);
    EXPECT_EQ(empty.shownValue(), 0.0);
    PbxMeter warn(0.95, true);
    EXPECT_EQ(warn.barColor(), pbxColorsOf(&warn).danger);
    EXPECT_EQ(full.barColor(), pbxColorsOf(&full).primary);

    PbxFactsCard one({{QStringLiteral("A"), QStringLiteral("1"), false}}, 44, 15, 15);
    // Dividers stand between rows only, so one row has none and three rows have two.
    EXPECT_EQ(one.dividerCount(), 0);
    PbxFactsCard three({{QStringLiteral("A"), QStringLiteral("1"), false},
                        {QStringLiteral("B"), QStringLiteral("2"), true},
                        {QStringLiteral("C"), QStringLiteral("3"), false}},
                       56, 14, 16);
    EXPECT_EQ(three.dividerCount(), 2);
    EXPECT_EQ(PbxFactsCard::valueLineHeight(16), 22);
    EXPECT_EQ(PbxFactsCard::valueLineHeight(15), 20);

    // Without onBack and bottomActions neither the back button nor the bottom bar exists, and
    // their getters return null.
    PbxStepScaffold::Params first;
    first.title = QStringLiteral("Step");
    PbxStepScaffold firstPage(first);
    EXPECT_EQ(firstPage.backButton(), nullptr);
    EXPECT_EQ(firstPage.bottomBar(), nullptr);
    int backs = 0;
    PbxStepScaffold::Params pushed;
    pushed.title = QStringLiteral("Step");
    pushed.onBack = [&] { ++backs; };
    pushed.bottomActions = {new PbxButton(PbxButtonKind::filled, QStringLiteral("Go"))};
    PbxStepScaffold pushedPage(pushed);
    ASSERT_NE(pushedPage.backButton(), nullptr);
    pushedPage.backButton()->click();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pushedPage.bottomActionsBottomPadding(), 16);
    pushedPage.setBottomInset(34);
    // 42 is the inset of 34 plus 8. The inset is not simply added to the 16 used without one,
    // which would make 50.
    EXPECT_EQ(pushedPage.bottomActionsBottomPadding(), 42);
}

TEST(PbxBrandTest, LogoAndNotice)
{
    PbxLogo logo(28);
    EXPECT_EQ(logo.accessibleName(), "Halvestra");
    EXPECT_EQ(pbxAccessibleRole(&logo), PbxAccessibleRole::image);
    // The name is drawn in two runs that may contain spaces, so they are joined and stripped
    // before the comparison.
    EXPECT_EQ(QString(PbxLogo::firstRun() + PbxLogo::secondRun()).remove(QLatin1Char(' ')),
              "HALVESTRA");
    // 1.75 times the size of 28 passed in.
    EXPECT_EQ(logo.height(), 49);
    Notice notice(QStringLiteral("No results."), false);
    EXPECT_EQ(notice.glyph(), char32_t(0xE0F9));
    // Changing the notice swaps the glyph along with the text, as the error flag picks it.
    notice.setNotice(QStringLiteral("Failed."), true);
    EXPECT_EQ(notice.glyph(), char32_t(0xE077));
    EXPECT_EQ(notice.accessibleName(), "Failed.");
    EXPECT_EQ(pbxAccessibleRole(&notice), PbxAccessibleRole::liveRegion);
}

TEST(PbxCountBadgeTest, TextToneAndSize)
{
    EXPECT_EQ(PbxCountBadge::textFor(99), "99");
    // Counts above 99 are cut to "99+", so the text stays at most three characters long.
    EXPECT_EQ(PbxCountBadge::textFor(100), "99+");
    EXPECT_EQ(PbxCountBadge::textFor(0), "0");
    EXPECT_EQ(PbxCountBadge::sizeFor(3), QSizeF(20, 20));
    // The badge is a circle of 20 for a single digit and grows only in width for longer text.
    EXPECT_GT(PbxCountBadge::sizeFor(100).width(), 20);
    EXPECT_EQ(PbxCountBadge(1).effectiveTone(), PbxBadgeTone::primary);
    EXPECT_EQ(PbxCountBadge(1, true).effectiveTone(), PbxBadgeTone::quiet);
    // The flag makes the badge quiet only when no tone is given; an explicit tone wins.
    EXPECT_EQ(PbxCountBadge(1, true, PbxBadgeTone::danger).effectiveTone(), PbxBadgeTone::danger);
    EXPECT_EQ(toString(PbxBadgeTone::quiet), "PbxBadgeTone.quiet");
}

TEST(PbxSegmentedTest, EqualProportionalAndCompact)
{
    QList<int> taps;
    PbxSegmented control(
        {{QStringLiteral("All")}, {QStringLiteral("Missed")}, {QStringLiteral("Voice")}}, 1,
        [&](int i) { taps << i; });
    control.resize(600, 44);
    EXPECT_EQ(control.mode(), PbxSegmented::Mode::equal);
    // The name slots works as a variable only where Qt's keyword macros are switched off.
    QList<QRectF> slots = control.segmentSlots();
    ASSERT_EQ(slots.size(), 3);
    EXPECT_NEAR(slots[0].width(), slots[2].width(), 1e-6);
    // 3 of the 600 pixels are not shared out, which leaves 199 for each segment.
    EXPECT_NEAR(slots[0].width(), (600 - 3) / 3.0, 1e-6);
    EXPECT_DOUBLE_EQ(control.segmentBoxes()[0].height(), 38);

    PbxSegmented uneven({{QStringLiteral("A")},
                         {QStringLiteral("A rather long label for one segment")},
                         {QStringLiteral("B")}},
                        0, {});
    const qreal sum = uneven.naturalWidth(0) + uneven.naturalWidth(1) + uneven.naturalWidth(2);
    // 20 pixels more than the labels need together. Equal thirds would be too narrow for the long
    // one, so the widths follow the labels.
    uneven.resize(int(sum) + 20, 44);
    EXPECT_EQ(uneven.mode(), PbxSegmented::Mode::proportional);
    slots = uneven.segmentSlots();
    EXPECT_GT(slots[1].width(), 3 * slots[0].width());
    // Half of what the labels need: they no longer fit in any split, so the control turns compact.
    uneven.resize(int(sum) / 2, 44);
    EXPECT_EQ(uneven.mode(), PbxSegmented::Mode::compact);

    PbxSegmented badge(
        {{QStringLiteral("Chat"), 0, {}}, {QStringLiteral("Chat"), 3, QStringLiteral("3 unread")}},
        0, {});
    // Both segments have the same label, so the difference is the room taken by the unread mark
    // alone.
    EXPECT_DOUBLE_EQ(badge.naturalWidth(1) - badge.naturalWidth(0), 12);

    control.show();
    // Tapping the selected segment reports it again.
    QTest::mouseClick(&control, Qt::LeftButton, {}, slots.isEmpty() ? QPoint() : QPoint(300, 20));
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 20));
    // 300 lies in the middle segment, which was selected from the start, and 10 in the first.
    EXPECT_EQ(taps, QList<int>({1, 0}));
    // The segments are looked up as child widgets by accessible name, where the unread text
    // follows the label.
    const QList<QWidget *> nodes = badge.findChildren<QWidget *>();
    QStringList names;
    for (QWidget *n : nodes)
        names << n->accessibleName();
    EXPECT_TRUE(names.contains("Chat, 3 unread"));
}

TEST(PbxQuietFilterTest, WrapsAndReportsEveryTap)
{
    QList<int> taps;
    PbxQuietFilter filter({{QStringLiteral("Today")},
                           {QStringLiteral("This week")},
                           {QStringLiteral("Missed"), 5, QStringLiteral("5 missed")}},
                          0, [&](int i) { taps << i; });
    // The boxes are worked out for a given width, without the widget having that size yet.
    const QList<QRectF> wide = filter.chipBoxes(1000);
    // QRectF::right() is the true edge, so no pixel has to be taken off here as with QRect.
    EXPECT_EQ(wide[1].left() - wide[0].right(), 4);
    EXPECT_EQ(wide[0].height(), 36);
    EXPECT_EQ(filter.heightForWidth(1000), 44);
    // More than two rows of 44: at a width of 100 the three chips no longer share any row.
    EXPECT_GT(filter.heightForWidth(100), 44 * 2);
    // The same width as the boxes were asked for, so that their centres are where the clicks have
    // to land.
    filter.resize(1000, 44);
    filter.show();
    QTest::mouseClick(&filter, Qt::LeftButton, {}, wide[0].center().toPoint());
    QTest::mouseClick(&filter, Qt::LeftButton, {}, wide[2].center().toPoint());
    // The first chip is the selected one, and tapping it is reported all the same.
    EXPECT_EQ(taps, QList<int>({0, 2}));
}

TEST(PbxSheetGrabberTest, NothingOnTheDesktop)
{
    {
        // Each system is set for its own block only, so the first setting ends before the second
        // begins. The grabber is created after it, within the same block.
        RunningSystem os("macos");
        EXPECT_EQ(PbxSheetGrabber().sizeHint(), QSize(0, 0));
    }
    {
        RunningSystem os("android");
        EXPECT_EQ(PbxSheetGrabber().sizeHint(), QSize(36, 4));
    }
}

TEST(PbxSelectionMarkTest, Sizes)
{
    EXPECT_EQ(PbxSelectionMark(true, true).size(), QSize(24, 24));
    EXPECT_EQ(PbxSelectionMark(false, false).size(), QSize(22, 22));
}

TEST(PbxTabBarTest, ItemsBadgeAndTextScale)
{
    QList<int> taps;
    PbxTabBar bar({{0xE087, QStringLiteral("History"), 0, {}},
                   {0xE117, QStringLiteral("Chat"), 120, QStringLiteral("120 unread")}},
                  0, [&](int i) { taps << i; });
    bar.resize(360, 55);
    bar.show();
    // 360 less 8 is shared by two tabs, 176 for each.
    EXPECT_NEAR(bar.itemRect(0).width(), (360 - 8) / 2.0, 1e-6);
    const QRectF icon = bar.iconRect(1);
    const QRectF badge = bar.badgeRect(1);
    // The badge starts 12 right of the icon's left edge and 8 above its top, so it covers part of
    // the icon's upper side.
    EXPECT_DOUBLE_EQ(badge.left(), icon.left() + 12);
    EXPECT_DOUBLE_EQ(badge.top(), icon.top() - 8);
    EXPECT_TRUE(badge.intersects(icon));
    // 0.52 of 176 is 91.52, a fraction that calls for a tolerance.
    EXPECT_NEAR(bar.indicatorRect(0).width(), 0.52 * bar.itemRect(0).width(), 1e-6);
    bar.setTextScale(1.3);
    // The requested 1.3 is capped at 1.1, so large system text cannot burst the bar.
    EXPECT_DOUBLE_EQ(bar.effectiveTextScale(), 1.1);
    bar.setBottomInset(34);
    // The inset at the bottom is added to the height, 89 in all, and does not eat into the tabs.
    EXPECT_EQ(bar.height(), 55 + 34);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(10, 20));
    // The second tap is on the same tab and is still reported, so the receiver can act on it.
    EXPECT_EQ(taps, QList<int>({0, 0}));
}
