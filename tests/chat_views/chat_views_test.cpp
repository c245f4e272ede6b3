// The shared chat views as small widgets in a test window: what they show, what assistive
// technology reads and what a tap does.
#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/edited_info.h"
#include "app/screens/chat/edited_label.h"
#include "app/screens/chat/forwarded_header.h"
#include "app/screens/chat/reaction_chip.h"
#include "app/screens/chat/reaction_chips.h"
#include "app/screens/chat/reaction_picker.h"
#include "app/screens/chat/thread_link.h"
#include "app/screens/chat/typing_line.h"
#include "app/screens/contacts/presence_style.h"
#include "design/name_and_number.h"
#include "design/pbx_button.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include "support/wait_until.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A widget without an accessible interface reads as an empty string, so a check for emptiness
// alone does not prove that the widget is exposed.
QString read(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(text) : QString();
}

// NoRole stands for a missing interface, so comparing with a real role fails instead of crashing.
QAccessible::Role roleOf(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->role() : QAccessible::NoRole;
}

// Returns -1 when there is no interface, which keeps that apart from a node with no children: a
// test expecting 0 fails on a widget that is not exposed.
int childrenOf(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->childCount() : -1;
}

// An empty list means either no interface or a node that offers no actions.
QStringList actionsOf(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

ChatTime chatTime(const QDateTime &time)
{
    return ChatTime::fromDateTime(time);
}

class ChatViewsTest : public ::testing::Test
{
protected:
    // Every test gets a window of its own. Views are made on the stack with this window as parent
    // and go out of scope before the fixture does, so they leave the window before it is deleted.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        setPbxTheme(window.get(), PbxTheme::light());
        use(u"en");
    }
    // Sets the language for views made after the call; tests that compare languages call it before
    // building each view.
    void use(QStringView language)
    {
        setLocalizationScope(window.get(), lookupAppLocalizations(language));
    }
    static QDateTime local(int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute));
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(ChatViewsTest, AnUnknownPresenceDrawsNoMark)
{
    // Name and size are the same in all three, so any difference in the drawing comes from the
    // presence alone.
    ActorAvatar unknown(QStringLiteral("Anna Nowak"), TeamPresence::unknown, 40, false,
                        window.get());
    ActorAvatar none(QStringLiteral("Anna Nowak"), std::nullopt, 40, false, window.get());
    ActorAvatar available(QStringLiteral("Anna Nowak"), TeamPresence::available, 40, false,
                          window.get());
    EXPECT_EQ(unknown.overhang(), 0);
    EXPECT_EQ(none.overhang(), 0);
    EXPECT_GT(available.overhang(), 0);
    // Compared pixel by pixel: an unknown presence must look exactly like none, not merely take up
    // no extra room.
    EXPECT_EQ(unknown.grab().toImage(), none.grab().toImage());
}

TEST_F(ChatViewsTest, PresenceMarksAreTheStylesOwn)
{
    // The expected shape for each presence. On a break is drawn as away, and unknown has no shape.
    const struct
    {
        TeamPresence presence;
        std::optional<PresenceShape> shape;
    } cases[] = {
        {TeamPresence::available, PresenceShape::available},
        {TeamPresence::ringing, PresenceShape::ringing},
        {TeamPresence::busy, PresenceShape::busy},
        {TeamPresence::onBreak, PresenceShape::away},
        {TeamPresence::doNotDisturb, PresenceShape::doNotDisturb},
        {TeamPresence::unavailable, PresenceShape::unavailable},
        {TeamPresence::unknown, std::nullopt},
    };
    const AppLocalizations &l10n = AppLocalizations::of(window.get());
    const PbxColors &colors = pbxColorsOf(window.get());
    for (const auto &c : cases) {
        // The shape can be had directly or as part of the full style, and both ways must agree.
        EXPECT_EQ(presenceShape(c.presence), c.shape);
        EXPECT_EQ(presenceStyle(l10n, colors, c.presence).shape, c.shape);
    }
    // Unknown still has words although it has no shape.
    EXPECT_EQ(presenceStyle(l10n, colors, TeamPresence::unknown).label,
              QStringLiteral("Status unknown"));
    // The English texts and colours above are taken before the switch and not used after it.
    use(u"pl");
    EXPECT_EQ(localeOf(window.get()), QStringLiteral("pl"));
}

TEST_F(ChatViewsTest, ChipsAreDenserOnTheDesktop)
{
    const QList<Reaction> reactions{{ReactionKind::agree, 2, false}};
    // The variable picks the platform for the chips built next, so it is set before each
    // construction. The sizes are compared after it is gone, which works because each view settles
    // its density while it is built. Removing it keeps later tests in this process unaffected.
    qputenv("HALVESTRA_OS", "macos");
    ReactionChips desktop(reactions, {}, window.get());
    qputenv("HALVESTRA_OS", "android");
    ReactionChips phone(reactions, {}, window.get());
    qunsetenv("HALVESTRA_OS");
    EXPECT_LT(desktop.chips().first()->sizeHint().height(),
              phone.chips().first()->sizeHint().height());
    EXPECT_LT(desktop.chips().first()->sizeHint().width(),
              phone.chips().first()->sizeHint().width());
}

TEST_F(ChatViewsTest, ChipsWithoutAToggleOnlyShow)
{
    const QList<Reaction> reactions{{ReactionKind::agree, 1, true}, {ReactionKind::seen, 3, false}};
    // The empty function means there is nothing to toggle, and the chips then present themselves
    // as plain information.
    ReactionChips shown(reactions, {}, window.get());
    ASSERT_EQ(shown.chips().size(), 2);
    ReactionChip *chip = shown.chips().first();
    // A count of 1 that includes the user reads "only you" rather than as a number of people.
    EXPECT_EQ(read(chip, QAccessible::Name), QStringLiteral("Agree, only you"));
    EXPECT_NE(roleOf(chip), QAccessible::Button);
    EXPECT_TRUE(read(chip, QAccessible::Description).isEmpty());
    EXPECT_TRUE(actionsOf(chip).isEmpty());
    EXPECT_EQ(chip->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(chip, Qt::LeftButton); // nothing to call, nothing breaks

    // Declared before the chips that write to it, so it outlives them.
    QList<ReactionKind> toggled;
    ReactionChips tappable(
        reactions, [&](ReactionKind kind) { toggled << kind; }, window.get());
    ReactionChip *mine = tappable.chips().at(0);
    ReactionChip *theirs = tappable.chips().at(1);
    EXPECT_EQ(roleOf(mine), QAccessible::Button);
    // The chip is read as a single node; its inner parts are not listed separately.
    EXPECT_EQ(childrenOf(mine), 0);
    // What a tap would do depends on whether the user is among those who reacted: Agree is their
    // own and would be removed, Seen is not and would be added.
    EXPECT_EQ(read(mine, QAccessible::Description), QStringLiteral("Remove reaction: Agree"));
    EXPECT_EQ(read(theirs, QAccessible::Name), QStringLiteral("Seen, 3 people"));
    EXPECT_EQ(read(theirs, QAccessible::Description), QStringLiteral("Add reaction: Seen"));
    QTest::mouseClick(theirs, Qt::LeftButton);
    // Assistive technology taps through the named action.
    QAccessible::queryAccessibleInterface(mine)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The order shows which path delivered which kind: the mouse click came first with Seen, then
    // the accessibility action with Agree.
    EXPECT_EQ(toggled, (QList<ReactionKind>{ReactionKind::seen, ReactionKind::agree}));
}

TEST_F(ChatViewsTest, ChipsWrapOntoFurtherLines)
{
    QList<Reaction> reactions;
    // Five chips with the same two-digit count, wide enough together to need several lines in a
    // narrow space.
    for (ReactionKind kind : {ReactionKind::agree, ReactionKind::done, ReactionKind::thanks,
                              ReactionKind::seen, ReactionKind::question})
        reactions.append({kind, 12, false});
    ReactionChips chips(reactions, {}, window.get());
    // 2000 px holds all five chips side by side, so this is the height of a single line.
    const int oneLine = chips.heightForWidth(2000);
    // At the minimum width the chips need more than twice that height, so they take at least three
    // lines' worth of room or two with spacing that exceeds it.
    EXPECT_GT(chips.heightForWidth(chips.minimumSizeHint().width()), 2 * oneLine);
    // At the preferred size the last chip still sits at the top, so the size hint asks for enough
    // width to keep every chip on one line.
    chips.resize(chips.sizeHint());
    EXPECT_EQ(chips.chips().last()->y(), 0);
}

TEST_F(ChatViewsTest, ThePickerShowsFiveButtonsSelectedFromMine)
{
    // The first pass has no reactions at all; the second has Thanks from the user and Seen from
    // others only.
    for (const bool anyReaction : {false, true}) {
        Message message;
        if (anyReaction)
            message.reactions = {{ReactionKind::thanks, 4, true}, {ReactionKind::seen, 2, false}};
        QList<ReactionKind> picked;
        ReactionPicker picker(
            message, [&](ReactionKind kind) { picked << kind; }, window.get());
        // An assertion, since the button at index 4 is used below.
        ASSERT_EQ(picker.buttons().size(), 5);
        QStringList tips;
        QList<bool> selected;
        for (QAbstractButton *button : picker.buttons()) {
            tips << button->toolTip();
            selected << QAccessible::queryAccessibleInterface(button)->state().selected;
        }
        // Only Thanks changes between the passes. Seen keeps its "Add" tip in the second pass
        // because the two people who chose it do not include the user.
        EXPECT_EQ(tips, (QStringList{QStringLiteral("Add reaction: Agree"),
                                     QStringLiteral("Add reaction: Done"),
                                     anyReaction ? QStringLiteral("Remove reaction: Thanks")
                                                 : QStringLiteral("Add reaction: Thanks"),
                                     QStringLiteral("Add reaction: Seen"),
                                     QStringLiteral("Add reaction: Question")}));
        EXPECT_EQ(selected, (QList<bool>{false, false, anyReaction, false, false}));
        EXPECT_EQ(read(&picker, QAccessible::Name), QStringLiteral("Reactions"));
        // The row names the group; its buttons stay reachable one by one.
        EXPECT_EQ(childrenOf(&picker), 5);
        // Index 4 is the last button, Question, in the same order as the tips.
        picker.buttons().at(4)->click();
        EXPECT_EQ(picked, QList<ReactionKind>{ReactionKind::question});
    }
}

TEST_F(ChatViewsTest, TheThreadLinkReadsItsCountAndLastReply)
{
    // The clock is handed to the view, so the relative times below are fixed: 18 March is the day
    // before and reads as yesterday.
    const QDateTime now = local(3, 19, 10, 0);
    const ThreadSummary one{1, chatTime(local(3, 18, 16, 40))};
    struct Case
    {
        // The language is UTF-16 because use() takes a QStringView; the sentences are plain char
        // and go through fromUtf8 for their Polish letters.
        const char16_t *language;
        const char *name;
        const char *hint;
    };
    const Case cases[] = {
        {u"en", "1 reply in thread, last Yesterday", "Open thread"},
        {u"pl", "1 odpowiedź w wątku, ostatnia Wczoraj", "Otwórz wątek"},
    };
    for (const Case &c : cases) {
        // Must come before the link is built, which takes its words from the window's scope.
        use(c.language);
        int opened = 0;
        ThreadLink link(
            one, now, [&] { ++opened; }, window.get());
        EXPECT_EQ(read(&link, QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(read(&link, QAccessible::Description), QString::fromUtf8(c.hint));
        EXPECT_EQ(childrenOf(&link), 0);
        // Keeps the link at least 40 px high, room enough for a finger.
        EXPECT_GE(link.sizeHint().height(), 40);
        link.click();
        EXPECT_EQ(opened, 1);
    }
    use(u"en");
    // 600 seconds before 10:00 is 09:50 on the same day, so the time is shown as a clock time and
    // not as a day.
    ThreadLink many(
        {5, chatTime(now.addSecs(-600))}, now, [] {}, window.get());
    EXPECT_EQ(many.countText(), QStringLiteral("5 replies in thread"));
    EXPECT_EQ(many.timeText(), QStringLiteral("last 09:50"));
    // Zero takes the number form, never "1 reply".
    ThreadLink none(
        {0, chatTime(now)}, now, [] {}, window.get());
    EXPECT_EQ(none.countText(), QStringLiteral("0 replies in thread"));
}

TEST_F(ChatViewsTest, TheTypingLineIsAnnouncedOnEachChange)
{
    auto named = [](const QString &name) {
        ActorRef actor;
        actor.displayName = name;
        return actor;
    };
    // Only the first word of the display name is used, so "Alpha Beta Gamma" becomes "Alpha".
    TypingLine line({named(QStringLiteral("Alpha Beta Gamma"))}, window.get());
    EXPECT_EQ(line.text(), QStringLiteral("Alpha is typing..."));
    EXPECT_EQ(read(&line, QAccessible::Name), QStringLiteral("Alpha is typing..."));
    EXPECT_EQ(roleOf(&line), QAccessible::Notification);
    EXPECT_EQ(childrenOf(&line), 0);
    // The spy starts after construction, so the first sentence is not counted.
    QSignalSpy announced(&line, &TypingLine::announced);
    line.setTypers({named(QStringLiteral("Alpha Beta")), named(QStringLiteral("Delta Epsilon"))});
    EXPECT_EQ(line.text(), QStringLiteral("Alpha and Delta are typing..."));
    EXPECT_EQ(read(&line, QAccessible::Name), QStringLiteral("Alpha and Delta are typing..."));
    // The same two people again: the sentence stays the same and no signal follows.
    line.setTypers({named(QStringLiteral("Alpha Beta")), named(QStringLiteral("Delta Epsilon"))});
    // From three people on, as here, no names are given.
    line.setTypers(
        {named(QStringLiteral("A")), named(QStringLiteral("B")), named(QStringLiteral("C"))});
    EXPECT_EQ(read(&line, QAccessible::Name), QStringLiteral("Several people are typing..."));
    // The same sentence is not said twice.
    ASSERT_EQ(announced.size(), 2);
    // The second signal's first argument is the sentence to be said.
    EXPECT_EQ(announced.at(1).at(0).toString(), QStringLiteral("Several people are typing..."));
}

TEST_F(ChatViewsTest, ForwardedHeaderWithAnEmptyAuthor)
{
    // Without an author the sentence keeps its shape and simply has nothing between "from:" and
    // the comma.
    const ForwardedFrom from{QString(), chatTime(local(3, 5, 9, 0))};
    ForwardedHeader english(from, std::nullopt, window.get());
    EXPECT_EQ(english.text(), QStringLiteral("Forwarded, from: , Mar 5"));
    use(u"pl");
    // Built after the switch, so both the wording and the order of day and month are Polish.
    ForwardedHeader polish({QStringLiteral("Anna"), from.sentAt}, std::nullopt, window.get());
    EXPECT_EQ(polish.text(), QStringLiteral("Przekazano, od: Anna, 5 mar"));
}

TEST_F(ChatViewsTest, MarksAreMutedWithoutAColour)
{
    Message message;
    message.createdAt = chatTime(local(3, 5, 9, 0));
    message.editedAt = chatTime(local(3, 5, 9, 30));
    // Without a colour of its own the mark takes the theme's muted text colour; a given colour, as
    // inside an own bubble, wins over it.
    EditedLabel muted(message, std::nullopt, window.get());
    EXPECT_EQ(muted.color(), pbxColorsOf(window.get()).textMuted);
    const QColor onBubble = pbxColorsOf(window.get()).onOwnBubbleMuted;
    EditedLabel own(message, onBubble, window.get());
    EXPECT_EQ(own.color(), onBubble);
    // Assistive technology hears more than the visible "edited": the name also says that there are
    // details to open.
    EXPECT_EQ(read(&own, QAccessible::Name), QStringLiteral("Edited, details"));
    EXPECT_EQ(own.text(), QStringLiteral("edited"));
    EXPECT_EQ(childrenOf(&own), 0);

    ForwardedHeader header({QStringLiteral("Anna"), message.createdAt}, onBubble, window.get());
    EXPECT_EQ(header.color(), onBubble);
    ForwardedHeader plain({QStringLiteral("Anna"), message.createdAt}, std::nullopt, window.get());
    EXPECT_EQ(plain.color(), pbxColorsOf(window.get()).textMuted);
}

TEST_F(ChatViewsTest, TheEditExplanation)
{
    // The window is shown first, as the explanation opens in an overlay over it.
    window->show();
    struct Case
    {
        std::optional<QDateTime> edited;
        const char *sentence;
    };
    const Case cases[] = {
        // Edited on another day: each time with its own date.
        {local(3, 6, 14, 5), "Changed Mar 6, 14:05. Sent Mar 5, 09:00."},
        // Never edited: the send time twice.
        {std::nullopt, "Changed Mar 5, 09:00. Sent Mar 5, 09:00."},
    };
    for (const Case &c : cases) {
        Message message;
        message.createdAt = chatTime(local(3, 5, 9, 0));
        // An unset edit time leaves the message as never edited; the explanation then falls back
        // to the send time.
        if (c.edited)
            message.editedAt = chatTime(*c.edited);
        EditedLabel label(message, std::nullopt, window.get());
        label.click();
        PbxOverlayLayer *layer = PbxOverlayLayer::of(window.get());
        ASSERT_TRUE(waitUntil([&] { return layer->topRoute() != nullptr; }));
        // The pointer is used only until Close is clicked, after which the route may be gone.
        PbxOverlayRoute *route = layer->topRoute();
        QStringList texts;
        for (PbxText *text : route->findChildren<PbxText *>())
            texts << text->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Message edited")));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.sentence)))
            << texts.join(u'|').toStdString();
        EXPECT_EQ(route->content()->size(), QSize(420, 260));
        // Found by its label among the buttons of the route, so the test does not depend on their
        // order.
        PbxButton *close = nullptr;
        for (PbxButton *button : route->findChildren<PbxButton *>())
            if (button->text() == u"Close")
                close = button;
        ASSERT_NE(close, nullptr);
        close->click();
        // Without this wait the next case could find the old route still on top and read the wrong
        // sentence.
        ASSERT_TRUE(waitUntil([&] { return layer->topRoute() == nullptr; }));
    }
}

TEST_F(ChatViewsTest, TheEditExplanationIsABottomSheetOnPhones)
{
    window->show();
    // The platform is chosen while showEditedInfo starts. A QCoro task runs at once up to its
    // first suspension, so the variable can be removed right after the call.
    qputenv("HALVESTRA_OS", "android");
    Message message;
    message.createdAt = chatTime(local(3, 5, 9, 0));
    // Written through a pointer when the coroutine ends, so it must outlive it; the last wait in
    // this test sees to that.
    bool closed = false;
    // Everything comes in as parameters, not captures: parameters are kept in the coroutine's
    // frame, while the lambda object itself is gone once this statement ends.
    unawaited(
        [](QWidget *context, Message m, bool *done) -> QCoro::Task<void> {
            co_await showEditedInfo(context, std::move(m));
            *done = true;
        }(window.get(), message, &closed),
        ignoreTaskError);
    qunsetenv("HALVESTRA_OS");
    PbxOverlayLayer *layer = PbxOverlayLayer::of(window.get());
    ASSERT_TRUE(waitUntil([&] { return layer->topRoute() != nullptr; }));
    QWidget *sheet = layer->topRoute()->content();
    // QRect::bottom() is top plus height minus one, so in a window 900 px high a sheet resting on
    // the lower edge has its bottom at 899. The wait allows for a sheet that is still moving.
    ASSERT_TRUE(waitUntil([&] { return sheet->geometry().bottom() == window->height() - 1; }));
    EXPECT_EQ(sheet->width(), window->width());
    for (PbxButton *button : layer->topRoute()->findChildren<PbxButton *>())
        if (button->text() == u"Close")
            button->click();
    // Becomes true only when the awaited showEditedInfo returns, so closing the sheet also has to
    // finish the caller's task.
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(ChatViewsTest, SkeletonRowsPartOnlyTheirPlaceholderRows)
{
    // Eight placeholder rows under one label.
    SkeletonRows rows(8, true, false, true, window.get());
    // The items are read for this size, so the widget is given its full preferred height first.
    rows.resize(400, rows.sizeHint().height());
    const QList<SkeletonRows::Item> items = rows.items();
    QList<SkeletonRows::Item> shown;
    for (const SkeletonRows::Item &item : items)
        if (item.kind != SkeletonRows::Item::Kind::divider)
            shown.append(item);
    // One label and eight rows, with the dividers left out.
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown.first().kind, SkeletonRows::Item::Kind::label);
    // The first divider lies between the first and the second placeholder row.
    const auto firstDivider =
        std::find_if(items.begin(), items.end(), [](const SkeletonRows::Item &item) {
            return item.kind == SkeletonRows::Item::Kind::divider;
        });
    // The iterator is dereferenced below, so the test must stop if there is no divider.
    ASSERT_NE(firstDivider, items.end());
    // Position 0 is the label and 1 the first row, so the first divider comes at 2 and none
    // separates the label from the rows.
    EXPECT_EQ(firstDivider - items.begin(), 2);
    // In the filtered list index 0 is the label, so 1 and 2 are the first two rows.
    EXPECT_GE(firstDivider->rect.top(), shown.at(1).rect.bottom());
    EXPECT_LE(firstDivider->rect.bottom(), shown.at(2).rect.top());
    // Eight rows have seven gaps between them; one more would mean a divider after the last row or
    // under the label.
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const SkeletonRows::Item &item) {
                                return item.kind == SkeletonRows::Item::Kind::divider;
                            }),
              7);
}

TEST_F(ChatViewsTest, ANameWithMarkupShowsItsCharacters)
{
    const QString markup = QStringLiteral("<b>Ann</b>");
    NameAndNumber name(markup, QStringLiteral("102"), {}, window.get());
    EXPECT_EQ(name.name(), markup);
    EXPECT_EQ(read(&name, QAccessible::Name), QStringLiteral("<b>Ann</b> 102"));
    const PbxTextStyle style = pbxThemeOf(window.get()).text.titleSmall;
    // The width is measured for the text with its tags as characters. Had they been taken as
    // markup, only "Ann" would be drawn and the hint could come out narrower.
    EXPECT_GE(name.sizeHint().width(), int(pbxTextWidth(markup, style)));

    ForwardedHeader header({markup, chatTime(local(3, 5, 9, 0))}, std::nullopt, window.get());
    EXPECT_EQ(header.text(), QStringLiteral("Forwarded, from: <b>Ann</b>, Mar 5"));
    ActorRef typer;
    // The first word ends at the space, so the closing tag stays in it and both tags appear in the
    // sentence as typed.
    typer.displayName = QStringLiteral("<i>Bo</i> Smith");
    TypingLine line({typer}, window.get());
    EXPECT_EQ(line.text(), QStringLiteral("<i>Bo</i> is typing..."));
}
