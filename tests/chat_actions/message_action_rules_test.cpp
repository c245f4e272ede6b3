// The rules behind a bubble's actions, as plain values: who may edit, what each kind of bubble
// offers in the dialog and in the popover, and where the popover stands on the screen.
#include "app/screens/chat/message_actions.h"
#include "app/screens/chat/message_popover.h"
#include "l10n/app_localizations.h"

#include "chat_timeline/chat_actors.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QString me = QStringLiteral("actor-me");
const QString anna = QStringLiteral("actor-anna");
// The rules take the current time as an argument, so a fixed UTC instant makes the 24-hour limit
// exact and keeps the results independent of the machine's clock and time zone.
const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

// Builds a message that may be edited while hoursAgo is below 24: own author, plain text, neither
// deleted nor forwarded. The sending time is counted back from the fixed now, so ownText(23) is
// stamped 13:00 on 4 March.
Message ownText(qint64 hoursAgo)
{
    Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.author = person(me, QStringLiteral("Me"));
    m.text = QStringLiteral("Hello");
    m.createdAt = ChatTime::fromDateTime(now.addSecs(-hoursAgo * 3600));
    return m;
}

// Each case starts from the same 23-hour-old message and changes at most one thing: the message,
// the caller's id or the read-only flag. The first case changes nothing and proves that the
// starting point is editable, so a refusal later comes from the change.
TEST(CanEditMessage, OnlyOwnLiveTextWithinADay)
{
    struct Case
    {
        const char *name;
        std::function<void(Message &)> change;
        std::optional<QString> myId;
        bool readOnly;
        bool editable;
    };
    const std::vector<Case> cases{
        {"sent 23 h ago", [](Message &) {}, me, false, true},
        {"sent exactly 24 h ago",
         [](Message &m) { m.createdAt = ChatTime::fromDateTime(now.addSecs(-24 * 3600)); }, me,
         false, false},
        {"a microsecond inside the day",
         [](Message &m) {
             // A day is 86,400,000,000 microseconds, so the added 1 leaves the message just
             // younger than that and still editable. With the case before it, refused at exactly
             // 24 hours, this pins the limit as strictly less than a day.
             m.createdAt =
                 ChatTime::fromMicros(ChatTime::fromDateTime(now).micros() - 86'400'000'000 + 1);
         },
         me, false, true},
        {"a voice note",
         [](Message &m) {
             // The text "Hello" stays in place here and in the forwarded case, so the voice note
             // or the forward mark alone rules out editing.
             m.voice = VoiceNote{1200, {1, 2}};
         },
         me, false, false},
        {"forwarded",
         [](Message &m) {
             m.forwardedFrom = ForwardedFrom{QStringLiteral("Anna"), m.createdAt};
         },
         me, false, false},
        {"attachments only",
         [](Message &m) {
             // Here the text has no value at all, while the next case holds an empty string. Both
             // must be refused, so testing the optional for a value is not enough.
             m.text.reset();
             m.attachments = {NodeRef{QStringLiteral("n1"), QStringLiteral("a.pdf")}};
         },
         me, false, false},
        {"empty text", [](Message &m) { m.text = QString(); }, me, false, false},
        {"deleted", [](Message &m) { m.deletedAt = m.createdAt; }, me, false, false},
        {"another author", [](Message &m) { m.author = person(anna, QStringLiteral("Anna")); }, me,
         false, false},
        {"no own actor", [](Message &) {}, std::nullopt, false, false},
        {"read-only conversation", [](Message &) {}, me, true, false},
    };
    for (const Case &c : cases) {
        // A fresh message each round: change works on it by reference, and a reused one would
        // carry a voice note or a deletion into later cases.
        Message m = ownText(23);
        c.change(m);
        EXPECT_EQ(canEditMessage(m, c.myId, c.readOnly, now), c.editable) << c.name;
    }
}

enum class Kind { ownText, othersText, failed, sending, deleted };

// Sent and deleted bubbles carry a message; failed and sending ones carry just a pending outbox
// entry, and differ from each other only in its failed flag, which decides whether Retry is
// offered.
TimelineBubble bubbleOf(Kind kind)
{
    TimelineBubble b;
    b.key = QStringLiteral("k1");
    b.text = QStringLiteral("Hello");
    Message m = ownText(1);
    switch (kind) {
    case Kind::ownText:
        b.mine = true;
        b.message = m;
        break;
    case Kind::othersText:
        m.author = person(anna, QStringLiteral("Anna"));
        b.message = m;
        break;
    case Kind::failed:
    case Kind::sending:
        b.mine = true;
        b.pending = OutboxEntry{};
        b.pending->clientMessageId = QStringLiteral("k1");
        b.pending->failed = kind == Kind::failed;
        break;
    case Kind::deleted:
        b.mine = true;
        m.deletedAt = m.createdAt;
        m.text.reset();
        b.text.reset();
        b.message = m;
        b.deleted = true;
        break;
    }
    return b;
}

TEST(MessageActionList, EachKindOfBubbleInBothForms)
{
    struct Case
    {
        const char *name;
        Kind kind;
        // Going by the table, the flags in order admit Edit, admit reactions, admit Reply in
        // thread, and select the popover's wording and note. The bubble's kind can still overrule
        // them: failed, sending and deleted bubbles get no reactions although their second flag is
        // true.
        MessageActionTerms terms;
        QStringList labels;
        bool reactions;
        // Expected only for another author's message in the popover, where it accounts for the
        // absent delete row.
        std::optional<QString> note;
    };
    const QString othersNote = QStringLiteral("Only its author can delete a message.");
    const MessageActionTerms dialog{true, true, true, false};
    const MessageActionTerms popover{true, true, true, true};
    const std::vector<Case> cases{
        {"own text, dialog",
         Kind::ownText,
         dialog,
         {"Edit", "Forward", "Reply in thread", "Copy", "Delete"},
         true,
         std::nullopt},
        {"own text, popover",
         Kind::ownText,
         popover,
         {"Edit", "Forward", "Reply in thread", "Copy text", "Delete message"},
         true,
         std::nullopt},
        {"others' text, dialog",
         Kind::othersText,
         {false, true, true, false},
         {"Forward", "Reply in thread", "Copy"},
         true,
         std::nullopt},
        {"others' text, popover",
         Kind::othersText,
         {false, true, true, true},
         {"Forward", "Reply in thread", "Copy text"},
         true,
         othersNote},
        // The peer left: no edit and no reactions; forward, copy and delete stay.
        {"own text, peer departed",
         Kind::ownText,
         {false, false, true, false},
         {"Forward", "Reply in thread", "Copy", "Delete"},
         false,
         std::nullopt},
        {"others' text, peer departed, popover",
         Kind::othersText,
         {false, false, true, true},
         {"Forward", "Reply in thread", "Copy text"},
         false,
         othersNote},
        {"failed entry",
         Kind::failed,
         {false, true, true, false},
         {"Copy", "Retry", "Delete message"},
         false,
         std::nullopt},
        {"failed entry, popover",
         Kind::failed,
         {false, true, true, true},
         {"Copy text", "Retry", "Delete message"},
         false,
         std::nullopt},
        {"sending entry",
         Kind::sending,
         {false, true, true, false},
         {"Copy", "Delete message"},
         false,
         std::nullopt},
        {"deleted", Kind::deleted, {false, true, true, false}, {}, false, std::nullopt},
        {"deleted, popover", Kind::deleted, {false, true, true, true}, {}, false, std::nullopt},
        {"thread screen, own",
         Kind::ownText,
         {true, true, false, false},
         {"Edit", "Forward", "Copy", "Delete"},
         true,
         std::nullopt},
        {"thread screen, others', popover",
         Kind::othersText,
         {false, true, false, true},
         {"Forward", "Copy text"},
         true,
         othersNote},
    };
    const AppLocalizations &l10n = lookupAppLocalizations(u"en");
    for (const Case &c : cases) {
        const MessageActionList list = messageActionList(l10n, bubbleOf(c.kind), c.terms);
        QStringList labels;
        for (const auto &action : list.actions) {
            labels << action.label;
            // Only Edit carries a detail line, and only the deleting rows are destructive.
            EXPECT_EQ(action.detail.has_value(), action.value == BubbleAction::edit) << c.name;
            EXPECT_EQ(action.destructive,
                      action.value == BubbleAction::discard || action.value == BubbleAction::remove)
                << c.name;
        }
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(list.reactions, c.reactions) << c.name;
        EXPECT_EQ(list.note, c.note) << c.name;
        // Edit comes first whenever it is offered, so front() is the row with the detail. The
        // condition also keeps front() away from a deleted bubble's empty list, where calling it
        // is undefined.
        if (c.terms.canEdit) {
            EXPECT_EQ(list.actions.front().detail,
                      QStringLiteral("You can edit for 24 hours after sending"));
        }
    }
}

TEST(MessageActionList, PolishLabels)
{
    const MessageActionList list = messageActionList(
        lookupAppLocalizations(u"pl"), bubbleOf(Kind::ownText), {true, true, true, true});
    QStringList labels;
    for (const auto &action : list.actions)
        labels << action.label;
    EXPECT_EQ(labels, (QStringList{"Edytuj", "Przekaż", "Odpowiedz w wątku", "Kopiuj tekst",
                                   "Usuń wiadomość"}));
    EXPECT_EQ(list.actions.front().detail,
              QStringLiteral("Edytować można do 24 godzin od wysłania"));
    // An own message carries no note, so the Polish note needs a bubble by another author and the
    // popover flag.
    const MessageActionList others = messageActionList(
        lookupAppLocalizations(u"pl"), bubbleOf(Kind::othersText), {false, true, true, true});
    EXPECT_EQ(others.note, QStringLiteral("Cudzą wiadomość usuwa tylko jej autor."));
}

// On the 390 by 844 screen the column must stay 16 px from the sides and 8 px inside the insets,
// so between 47 + 8 = 55 and 844 - 34 - 8 = 802. It lines up with the anchor first, raised by the
// header's height, and is then pushed into those bounds. In the first case the right edge 142 +
// 228 = 370 less the width 240 gives x = 130, and 400 - 64 gives y = 336.
TEST(PopoverLayout, KeepsTheBubbleInPlaceInsideTheMargins)
{
    const QMargins phoneInsets(0, 47, 0, 34);
    struct Case
    {
        const char *name;
        QSize content;
        PopoverFrame frame;
        QRect expected;
        // Only the last case replaces this default. Its 20 by 10 screen is smaller than the
        // margins, and the size must stop at 0 instead of going negative (20 - 32 and 10 - 16).
        QSize screen = QSize(390, 844);
    };
    const std::vector<Case> cases{
        // The column's right edge lines up with the own bubble's right edge.
        {"own bubble at the right edge", QSize(240, 300),
         PopoverFrame{QRect(142, 400, 228, 60), true, 64, phoneInsets}, QRect(130, 336, 240, 300)},
        // Past the 16-px margin the column stops at it.
        {"own bubble closer than the margin", QSize(240, 300),
         PopoverFrame{QRect(150, 400, 228, 60), true, 64, phoneInsets}, QRect(134, 336, 240, 300)},
        {"others' bubble on the left", QSize(252, 300),
         PopoverFrame{QRect(12, 400, 200, 60), false, 64, phoneInsets}, QRect(16, 336, 252, 300)},
        // Wider than the room between the margins: cut to the screen less 32, at the left margin.
        {"card wider than the room", QSize(500, 200),
         PopoverFrame{QRect(300, 400, 80, 40), true, 0, QMargins()}, QRect(16, 400, 358, 200)},
        {"top bubble with a header", QSize(252, 300),
         PopoverFrame{QRect(20, 60, 200, 60), false, 64, phoneInsets}, QRect(20, 55, 252, 300)},
        // The keyboard's 300 px make the bottom inset: the column ends 8 px above it.
        {"keyboard open", QSize(252, 300),
         PopoverFrame{QRect(20, 700, 200, 60), false, 64, popoverInsets(phoneInsets, 300)},
         QRect(20, 236, 252, 300)},
        {"taller than the room: the top bound wins", QSize(252, 1000),
         PopoverFrame{QRect(20, 500, 200, 60), false, 64, phoneInsets}, QRect(20, 55, 252, 747)},
        // Without a header the preview sits at the anchor's top.
        {"no header", QSize(252, 200), PopoverFrame{QRect(20, 300, 200, 60), false, 0, phoneInsets},
         QRect(20, 300, 252, 200)},
        {"screen smaller than the margins", QSize(100, 100),
         PopoverFrame{QRect(0, 0, 10, 10), false, 0, QMargins()}, QRect(16, 8, 0, 0),
         QSize(20, 10)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(popoverLayout(c.screen, c.content, c.frame), c.expected) << c.name;
    // The larger of keyboard and bottom inset counts, not their sum: a keyboard of 20 px is below
    // 34, so nothing changes.
    EXPECT_EQ(popoverInsets(phoneInsets, 20), phoneInsets);
}

} // namespace
