/*
 * Checks how phone calls are matched to a chat partner, placed among the messages and counted as
 * missed, all on plain values. Numbers come first: they are compared by their digits, a
 * conversation's peer yields a counterpart number, and the team list widens it to the colleague's
 * other extensions. Matching calls are then merged with messages by start time, held to a time
 * window, or counted after a floor. The builders at the top supply ordinary calls, members and
 * conversations, so a test spells out just what differs. The tests share no state and need no
 * order.
 */
#include "features/chat/calls/call_matching.h"
#include "features/chat/calls/call_timeline.h"
#include "features/chat/conversation.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A moment in the system's own time zone: the day rules follow it.
ChatTime local(int month, int day, int hour, int minute)
{
    // The year is fixed and the zone is the machine's own, so the midnights expected below are
    // local ones wherever the tests run.
    return ChatTime::fromDateTime(
        QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime));
}

// By default a missed incoming call from 102. Passing false for missed gives an answered outgoing
// call, not an answered incoming one; that third kind comes from answeredIncoming().
HistoryCall call(const QString &id, ChatTime at, bool missed = true,
                 const QString &number = QStringLiteral("102"))
{
    HistoryCall c;
    c.id = id;
    c.flow = missed ? CallFlow::incoming : CallFlow::outgoing;
    c.answered = !missed;
    c.counterparty = number;
    c.startedAt = at;
    return c;
}

HistoryCall answeredIncoming(const QString &id, ChatTime at)
{
    HistoryCall c = call(id, at);
    c.answered = true;
    return c;
}

TeamMember member(const QString &person, const QString &primary, QStringList others = {},
                  bool self = false)
{
    TeamMember m;
    m.subscriberId = primary;
    // An empty person means a member without a person id, which is a case of its own: such an
    // entry cannot be joined with other extensions.
    m.personId = person.isEmpty() ? std::nullopt : std::optional<QString>(person);
    m.primaryNumber = primary;
    m.numbers = std::move(others);
    m.self = self;
    return m;
}

// The defaults describe a peer who can be called, an active person, so each refusal below comes
// from the one argument a test changes.
Conversation direct(std::optional<QString> label, ActorKind peerKind = ActorKind::person,
                    ActorState peerState = ActorState::active)
{
    Conversation c;
    c.id = QStringLiteral("c1");
    c.kind = ConversationKind::direct;
    ActorRef peer;
    peer.id = QStringLiteral("anna");
    peer.displayName = QStringLiteral("Anna");
    peer.numberLabel = std::move(label);
    peer.kind = peerKind;
    peer.state = peerState;
    c.peer = peer;
    return c;
}

// One letter per timeline entry: "m" a message, and per call row its calls' ids joined.
QString shape(const QList<TimelineEntry<ChatTime>> &entries)
{
    QStringList parts;
    for (const auto &entry : entries) {
        if (std::holds_alternative<TimelineItem<ChatTime>>(entry)) {
            parts << QStringLiteral("m");
            continue;
        }
        QStringList ids;
        for (const HistoryCall &c : std::get<TimelineCalls>(entry).group.calls)
            ids << c.id;
        // Within a row ids are joined by a plus and rows are parted by a space, so "a+b" is one
        // row with two calls and "a b" is two rows.
        parts << ids.join(u'+');
    }
    return parts.join(u' ');
}

QString merged(const QList<ChatTime> &messages, const QList<HistoryCall> &calls)
{
    // A message is nothing more than its time here, so the function that extracts the time returns
    // its argument unchanged.
    return shape(mergeCallTimeline<ChatTime>(
        messages, [](const ChatTime &t) { return t; }, calls));
}

} // namespace

TEST(CallNumbers, DigitFormsDecideWhatMatches)
{
    struct Row
    {
        QString a;
        QString b;
        bool same;
    };
    // Only digits, * and # take part in the comparison, and the whole result has to agree: "ext.
    // 102" equals "102", but "102" is not taken as the start of "1020". Text without digits does
    // not even match itself, so two anonymous callers are not treated as one person.
    const Row rows[] = {
        {"+48 600-123-456", "48600123456", true},
        {"*72#", "* 72 #", true},
        {"102", "1020", false},
        {"reception", "reception", false}, // no digits: matches nothing
        {"", "", false},
        {"ext. 102", "102", true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sameNumber(row.a, row.b), row.same) << qPrintable(row.a + " / " + row.b);
    EXPECT_EQ(callDigits(QStringLiteral("+48 (600) 12*3#x")), QStringLiteral("4860012*3#"));
    // One matching number in the list is enough: "+48-102" and "48 102" both come down to 48102,
    // while "0" does not match.
    EXPECT_TRUE(isCallWith(call("a", local(3, 1, 9, 0), true, "+48-102"), {"0", "48 102"}));
    EXPECT_FALSE(isCallWith(call("a", local(3, 1, 9, 0), true, "anonymous"), {"anonymous"}));
}

TEST(CallNumbers, CounterpartsNeedAnActivePersonWithANumber)
{
    const auto person = std::optional<ActorKind>(ActorKind::person);
    // The label is trimmed but otherwise returned as written, so the plus and the inner space
    // stay.
    EXPECT_EQ(callCounterparts(direct(QStringLiteral("  +48 102 ")), person),
              QStringList{"+48 102"});
    EXPECT_TRUE(callCounterparts(direct(QStringLiteral("Reception")), person).isEmpty());
    EXPECT_TRUE(callCounterparts(direct(std::nullopt), person).isEmpty());
    EXPECT_TRUE(callCounterparts(direct("102", ActorKind::sharedNumber), person).isEmpty());
    EXPECT_TRUE(
        callCounterparts(direct("102", ActorKind::person, ActorState::departed), person).isEmpty());
    // The kind passed separately must be a person as well; a shared number or no kind gives an
    // empty list although the peer itself would do.
    EXPECT_TRUE(callCounterparts(direct("102"), ActorKind::sharedNumber).isEmpty());
    EXPECT_TRUE(callCounterparts(direct("102"), std::nullopt).isEmpty());
    EXPECT_TRUE(callCounterparts(std::nullopt, person).isEmpty());
    // The group still has its peer with a number, so the conversation's kind alone is what empties
    // the list.
    Conversation group = direct("102");
    group.kind = ConversationKind::group;
    EXPECT_TRUE(callCounterparts(group, person).isEmpty());
}

TEST(CallNumbers, AColleagueBringsTheNumbersOfAllTheirExtensionsUpToTen)
{
    // 12 distinct numbers over two extensions of one person, plus repeats, a number without
    // digits, the user's own entry and another colleague.
    const QList<TeamMember> team{
        member("p-me", "100", {"555"}, true),
        member("p-ben", "103", {"556"}),
        member("p-anna", "102",
               {"+48 600 000 001", "600000001", "600000002", "n/a", "600000003", "600000004"}),
        member("p-anna", "202",
               {"102", "600000005", "600000006", "600000007", "600000008", "600000009"}),
    };
    const QStringList numbers = colleagueNumbers(QStringLiteral("102"), team);
    // The number asked for leads, followed by the rest in team order. The first entry gives six
    // numbers, with "n/a" dropped, and the second adds 202, skips the repeated 102 and fills up to
    // ten, so 600000008 and 600000009 are cut. "+48 600 000 001" and "600000001" both stay, as
    // their digits differ.
    EXPECT_EQ(numbers, (QStringList{"102", "+48 600 000 001", "600000001", "600000002", "600000003",
                                    "600000004", "202", "600000005", "600000006", "600000007"}));

    // A number no colleague owns, and a colleague without a person id, bring only themselves.
    EXPECT_EQ(colleagueNumbers("999", team), QStringList{"999"});
    // With no person id to go by, even the member's own second number, 778, is left out.
    EXPECT_EQ(colleagueNumbers("777", {member("", "777", {"778"})}), QStringList{"777"});
    // The user's own entry is never the colleague.
    EXPECT_EQ(colleagueNumbers("100", team), QStringList{"100"});
}

// Missed calls share a row only while nothing comes between them: a message, a local midnight or
// an answered call starts a new one. Several cases pass the calls out of order, so the merge has
// to sort them itself, by start time and then by id.
TEST(CallTimeline, MissedCallsGroupUntilAMessageADayOrAnAnsweredCallParts)
{
    struct Row
    {
        const char *name;
        QList<ChatTime> messages;
        QList<HistoryCall> calls;
        QString shape;
    };
    const Row rows[] = {
        {"two missed calls in a row share a row",
         {},
         {call("b", local(3, 10, 9, 10)), call("a", local(3, 10, 9, 0))},
         "a+b"},
        {"a message between them splits them",
         {local(3, 10, 9, 5)},
         {call("a", local(3, 10, 9, 0)), call("b", local(3, 10, 9, 10))},
         "a m b"},
        {"23:59 and 00:01 fall on two days",
         {},
         {call("a", local(3, 10, 23, 59)), call("b", local(3, 11, 0, 1))},
         "a b"},
        {"an answered call between two missed ones gives three rows",
         {},
         {call("a", local(3, 10, 9, 0)), answeredIncoming("b", local(3, 10, 9, 5)),
          call("c", local(3, 10, 9, 10))},
         "a b c"},
        {"outgoing calls always stand alone",
         {},
         {call("a", local(3, 10, 9, 0), false), call("b", local(3, 10, 9, 5), false)},
         "a b"},
        {"a call at the moment of a message comes first; later calls close the list",
         {local(3, 10, 9, 0), local(3, 10, 10, 0)},
         {call("x", local(3, 10, 9, 0), false), call("y", local(3, 10, 11, 0), false)},
         "x m m y"},
        {"equal start times order by id",
         {},
         {call("b", local(3, 10, 9, 0), false), call("a", local(3, 10, 9, 0), false)},
         "a b"},
        {"no calls leave the messages alone", {local(3, 10, 9, 0)}, {}, "m"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(merged(row.messages, row.calls), row.shape) << row.name;

    const auto entries = mergeCallTimeline<ChatTime>(
        {}, [](const ChatTime &t) { return t; },
        {call("b", local(3, 10, 9, 10)), call("a", local(3, 10, 9, 0))});
    const CallGroup &group = std::get<TimelineCalls>(entries.first()).group;
    // The group's key is built from the earlier call, a, while latest() gives b, although b was
    // passed in first.
    EXPECT_EQ(group.key(), QStringLiteral("call-a"));
    EXPECT_EQ(group.latest().id, QStringLiteral("b"));
    EXPECT_TRUE(group.missed());
}

TEST(CallWindow, ShowsCallsBesideLoadedMessagesOrAWeekBeforeTheFirstDay)
{
    const ChatTime oldest = local(3, 10, 15, 0);
    const ChatTime weekBefore = local(3, 3, 0, 0);
    const ChatTime now = local(3, 20, 12, 0);
    // The window opens seven days before the midnight that starts the oldest message's day: 15:00
    // on 10 March goes back to 00:00 on 10 March and then to 00:00 on 3 March.
    EXPECT_EQ(callWindowStart(std::nullopt, false, oldest, now), weekBefore);
    // With the flag set the window begins at the oldest message itself, with no week added before
    // it.
    EXPECT_EQ(callWindowStart(std::nullopt, true, oldest, now), oldest);
    // Without messages the week ends at today's midnight.
    EXPECT_EQ(callWindowStart(std::nullopt, false, std::nullopt, now), local(3, 13, 0, 0));
    // The flag makes no difference without messages: midnight on 20 March less seven days gives 13
    // March both times.
    EXPECT_EQ(callWindowStart(std::nullopt, true, std::nullopt, now), local(3, 13, 0, 0));
    // A later content start wins; an earlier one changes nothing.
    EXPECT_EQ(callWindowStart(local(3, 5, 8, 0), false, oldest, now), local(3, 5, 8, 0));
    EXPECT_EQ(callWindowStart(local(3, 1, 8, 0), false, oldest, now), weekBefore);
}

TEST(CallNewerThanMessage, TheNewestMatchingCallAfterTheLastMessage)
{
    const QList<TeamMember> team{member("p-anna", "102", {"202"})};
    Conversation conversation = direct("102");
    const auto person = std::optional<ActorKind>(ActorKind::person);
    // The newest call, at 12:00, is from 103 and must be passed over. The call from 202 counts
    // because the team list gives that number to the same colleague. It ties with another at
    // 10:00, and "second-line" is the one expected.
    const QList<HistoryCall> calls{
        call("old", local(3, 10, 8, 0)),
        call("other", local(3, 10, 12, 0), true, "103"),
        call("second-line", local(3, 10, 10, 0), true, "202"),
        call("tie", local(3, 10, 10, 0)),
    };
    EXPECT_EQ(newerCallThanMessage(conversation, person, calls, std::nullopt, team)->id,
              QStringLiteral("second-line"));

    LastMessage last;
    last.createdAt = local(3, 10, 9, 0);
    conversation.lastMessage = last;
    EXPECT_EQ(newerCallThanMessage(conversation, person, calls, std::nullopt, team)->id,
              QStringLiteral("second-line"));
    // The comparison is strict: a call at the very moment of the last message is not newer, so
    // there is no result.
    conversation.lastMessage->createdAt = local(3, 10, 10, 0); // the same moment: not newer
    EXPECT_EQ(newerCallThanMessage(conversation, person, calls, std::nullopt, team), std::nullopt);
    conversation.lastMessage.reset();
    // There is no last message here, but the moment passed in lies one minute after the latest
    // matching calls and shuts them out.
    EXPECT_EQ(newerCallThanMessage(conversation, person, calls, local(3, 10, 10, 1), team),
              std::nullopt);
    EXPECT_EQ(
        newerCallThanMessage(conversation, ActorKind::sharedNumber, calls, std::nullopt, team),
        std::nullopt);
}

TEST(MissedCallCount, CountsUnansweredIncomingCallsAfterTheLatestFloor)
{
    const ChatTime now = local(3, 20, 12, 0);
    const QStringList numbers{"102", "202"};
    // Three calls can count: monday, second-line and today. The others fail on one point each:
    // week-old on age, answered and outgoing on their kind, stranger on its number.
    const QList<HistoryCall> calls{
        call("week-old", local(3, 13, 11, 0)),
        call("monday", local(3, 18, 9, 0)),
        call("second-line", local(3, 19, 9, 0), true, "202"),
        answeredIncoming("answered", local(3, 19, 10, 0)),
        call("outgoing", local(3, 19, 11, 0), false),
        call("stranger", local(3, 19, 12, 0), true, "555"),
        call("today", local(3, 20, 9, 0)),
    };
    struct Row
    {
        const char *name;
        std::optional<ChatTime> contentFrom;
        std::optional<ChatTime> since;
        std::optional<ChatTime> seenFloor;
        int count;
    };
    // The latest of the given moments and "seven days ago" is the floor, and a call must start
    // after it. Seven days back from noon on 20 March is noon on 13 March, so the call at 11:00
    // that day is out; unlike the call window, this does not round to midnight. In the third row
    // the seen time, 9:00 on 19 March, beats the read position and equals the start of
    // second-line, which leaves today alone.
    const Row rows[] = {
        {"the last 7 days without a read position", {}, {}, {}, 3},
        {"after the read position", {}, local(3, 18, 12, 0), {}, 2},
        {"a later seen time wins", {}, local(3, 18, 12, 0), local(3, 19, 9, 0), 1},
        {"an earlier seen time changes nothing", {}, local(3, 19, 12, 0), local(3, 1, 0, 0), 1},
        {"the content start floors it", local(3, 20, 8, 0), {}, {}, 1},
        {"a call at the threshold is not after it", {}, local(3, 20, 9, 0), {}, 0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(
            unreadMissedCallCount(row.contentFrom, numbers, now, row.since, calls, row.seenFloor),
            row.count)
            << row.name;
    }
    // With no numbers to match, no call belongs to the conversation, so the count is 0 even though
    // the list has missed calls.
    EXPECT_EQ(unreadMissedCallCount(std::nullopt, {}, now, std::nullopt, calls, std::nullopt), 0);
}
