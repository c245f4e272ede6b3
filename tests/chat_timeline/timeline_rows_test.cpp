/*
 * Checks how messages, unsent entries and calls become the ordered rows of a timeline, and which
 * calls fall inside the window of loaded history. Most cases build plain values with small
 * helpers, pass them through timelineBubbles and then timelineRows, and compare the rows as short
 * texts. The fixture holds the Warsaw zone around each test, because day rows and the call window
 * depend on local midnight. The call window test works differently: it changes one state step by
 * step, so the order of its assertions matters.
 */
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/conversation/timeline_rows.h"

#include "support/local_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include "chat_actors.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// rowsOf passes this id as the reader's own, which decides whose bubbles count as mine and can
// show a status.
const QString me = QStringLiteral("actor-me");
const QString anna = QStringLiteral("actor-anna");

// Seconds can be given because the limit for joining a run is tested to the second.
ChatTime warsaw(int day, int hour, int minute, int second = 0)
{
    return ChatTime::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute, second),
                                            QTimeZone(QByteArrayLiteral("Europe/Warsaw"))));
}

// The sequence number makes the id, and with no client id set the id becomes the row key, so seq 2
// shows up as "m2" in the expected rows.
Message message(qint64 seq, const QString &author, ChatTime at)
{
    Message m;
    m.id = QStringLiteral("m%1").arg(seq);
    m.conversationId = QStringLiteral("c1");
    m.seq = seq;
    m.author = person(author, author);
    m.text = QStringLiteral("text %1").arg(seq);
    m.createdAt = at;
    return m;
}

// The client id is the key under which the entry appears in the expected rows. An entry carries no
// author, which matters for how runs join.
OutboxEntry entry(const QString &clientId, ChatTime at)
{
    OutboxEntry e;
    e.clientMessageId = clientId;
    e.conversationId = QStringLiteral("c1");
    e.text = QStringLiteral("unsent");
    e.createdAt = at;
    return e;
}

// One flag sets both the answered field and the outcome, so the two cannot contradict each other.
HistoryCall call(const QString &id, ChatTime at, bool missed = true)
{
    HistoryCall c;
    c.id = id;
    c.flow = CallFlow::incoming;
    c.answered = !missed;
    c.outcome = missed ? CallOutcome::noAnswer : CallOutcome::answered;
    c.counterparty = QStringLiteral("102");
    c.startedAt = at;
    return c;
}

// Each row as a short text: "day <date>", "call <key>", or "<key>" with "+" when it starts a run
// and "!" when it shows its status.
QStringList shape(const QList<TimelineRow> &rows)
{
    // The "call " prefix is added here, while "call-" belongs to the key itself, so call k0 reads
    // "call call-k0".
    QStringList out;
    for (const TimelineRow &row : rows) {
        if (const auto *day = std::get_if<DayRow>(&row))
            out << QStringLiteral("day ") + day->day.toString(Qt::ISODate);
        else if (const auto *c = std::get_if<CallRow>(&row))
            out << QStringLiteral("call ") + c->key();
        else {
            const auto &b = std::get<BubbleRow>(row);
            out << b.key() + (b.startsRun ? QStringLiteral("+") : QString()) +
                       (b.showsStatus ? QStringLiteral("!") : QString());
        }
    }
    return out;
}

// Runs the whole path from raw values to short texts, with the outbox and calls left out unless a
// case needs them.
QStringList rowsOf(const QList<Message> &messages, const QList<OutboxEntry> &outbox = {},
                   const QList<HistoryCall> &calls = {})
{
    return shape(timelineRows(timelineBubbles(messages, outbox, me), calls));
}

// GoogleTest makes a new fixture for each test, so the zone is set up before the body runs and
// released after it.
class TimelineRowsTest : public ::testing::Test
{
protected:
    LocalZone zone{"Europe/Warsaw"};
};

TEST_F(TimelineRowsTest, RunsJoinUnderFiveMinutesOfOneAuthorWithNothingHangingBetween)
{
    // The reaction and the thread sit on the first message, one minute before the second by the
    // same author, so they alone can be what splits the run.
    Message withReaction = message(1, anna, warsaw(5, 10, 0));
    withReaction.reactions = {Reaction{ReactionKind::agree, 1, false}};
    Message threadRoot = message(1, anna, warsaw(5, 10, 0));
    threadRoot.thread = ThreadSummary{2, warsaw(5, 10, 1)};
    // joins is true when the second message continues the first one's run. The first two cases fix
    // the limit: 4 min 59 s still joins, exactly 5 min does not.
    const struct
    {
        const char *name;
        Message first;
        Message second;
        bool joins;
    } cases[] = {
        {"4 min 59 s", message(1, anna, warsaw(5, 10, 0)), message(2, anna, warsaw(5, 10, 4, 59)),
         true},
        {"5 min", message(1, anna, warsaw(5, 10, 0)), message(2, anna, warsaw(5, 10, 5)), false},
        {"other author", message(1, anna, warsaw(5, 10, 0)),
         message(2, QStringLiteral("actor-bob"), warsaw(5, 10, 1)), false},
        {"me after someone", message(1, anna, warsaw(5, 10, 0)), message(2, me, warsaw(5, 10, 1)),
         false},
        {"after reactions", withReaction, message(2, anna, warsaw(5, 10, 1)), false},
        {"after a thread root", threadRoot, message(2, anna, warsaw(5, 10, 1)), false},
    };
    for (const auto &c : cases) {
        const QStringList rows = rowsOf({c.first, c.second});
        // One day row and two bubbles. The assertion must stop the test, because the next line
        // reads index 2.
        ASSERT_EQ(rows.size(), 3) << c.name;
        // The third row is the second message, and it carries "+" exactly when it starts a run of
        // its own.
        EXPECT_EQ(rows[2].contains(u'+'), !c.joins)
            << c.name << ": " << rows.join(u' ').toStdString();
    }
}

TEST_F(TimelineRowsTest, TwoPendingBubblesJoinAndTheFirstOfADayStartsARun)
{
    // Neither entry has an author and they are 3 minutes apart, so they join; both still show a
    // status because both are pending.
    EXPECT_EQ(rowsOf({}, {entry(QStringLiteral("p1"), warsaw(5, 10, 0)),
                          entry(QStringLiteral("p2"), warsaw(5, 10, 3))}),
              (QStringList{"day 2026-03-05", "p1+!", "p2!"}));
    // 23:30 and 00:10 local are one UTC date (22:30 and 23:10 UTC), yet two local days; and
    // across midnight even 3 minutes apart the second bubble starts a run.
    EXPECT_EQ(rowsOf({message(1, anna, warsaw(5, 23, 30)), message(2, anna, warsaw(6, 0, 10))}),
              (QStringList{"day 2026-03-05", "m1+", "day 2026-03-06", "m2+"}));
    EXPECT_EQ(rowsOf({message(1, anna, warsaw(5, 23, 58)), message(2, anna, warsaw(6, 0, 1))}),
              (QStringList{"day 2026-03-05", "m1+", "day 2026-03-06", "m2+"}));
}

TEST_F(TimelineRowsTest, DayKeysNameTheLocalMidnight)
{
    // The key holds date and time down to milliseconds but no zone offset.
    EXPECT_EQ(DayRow{QDate(2024, 3, 5)}.key(), QStringLiteral("day-2024-03-05T00:00:00.000"));
}

TEST_F(TimelineRowsTest, OnlyTheNewestDeliveredOwnAndEveryPendingBubbleShowTheirStatus)
{
    // In the first case m1 loses its status to the newer m2, and Anna's later m3 does not take it
    // from m2. m2 has no "+" because it joins m1 one minute earlier.
    const struct
    {
        const char *name;
        QList<Message> messages;
        QList<OutboxEntry> outbox;
        QStringList rows;
    } cases[] = {
        {"newest own delivered",
         {message(1, me, warsaw(5, 10, 0)), message(2, me, warsaw(5, 10, 1)),
          message(3, anna, warsaw(5, 10, 2))},
         {},
         {"day 2026-03-05", "m1+", "m2!", "m3+"}},
        {"no delivered, pending only",
         {message(1, anna, warsaw(5, 10, 0))},
         {entry(QStringLiteral("p1"), warsaw(5, 10, 1)),
          entry(QStringLiteral("p2"), warsaw(5, 10, 2))},
         {"day 2026-03-05", "m1+", "p1+!", "p2!"}},
        {"delivered and pending",
         {message(1, me, warsaw(5, 10, 0))},
         {entry(QStringLiteral("p1"), warsaw(5, 10, 1))},
         // A delivered bubble has an author and a pending one none: they do not join.
         {"day 2026-03-05", "m1+!", "p1+!"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOf(c.messages, c.outbox), c.rows) << c.name;
}

TEST_F(TimelineRowsTest, AnOutboxEntryWhoseMessageArrivedShowsOnceUnderOneKey)
{
    // The delivered message carries the client id of the first entry, as when a sent message has
    // arrived while its entry is still in the outbox.
    Message delivered = message(1, me, warsaw(5, 10, 0));
    delivered.clientMessageId = QStringLiteral("p1");
    const QList<TimelineBubble> bubbles =
        timelineBubbles({delivered},
                        {entry(QStringLiteral("p1"), warsaw(5, 10, 0)),
                         entry(QStringLiteral("p2"), warsaw(5, 10, 1))},
                        me);
    // Three inputs give two bubbles: the message replaces the entry p1 and keeps its key, so the
    // row keeps its identity when it goes from pending to delivered.
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0].key, QStringLiteral("p1"));
    EXPECT_TRUE(bubbles[0].message.has_value());
    EXPECT_FALSE(bubbles[0].pending.has_value());
    EXPECT_EQ(bubbles[1].key, QStringLiteral("p2"));
    // A pending bubble is mine even though it has no author to compare.
    EXPECT_TRUE(bubbles[1].mine);
    EXPECT_FALSE(bubbles[1].author.has_value());
    // A message without a client id is keyed by its id; mine follows the author.
    const QList<TimelineBubble> others =
        timelineBubbles({message(7, anna, warsaw(5, 9, 0))}, {}, me);
    EXPECT_EQ(others[0].key, QStringLiteral("m7"));
    EXPECT_FALSE(others[0].mine);
    // Without a known reader nothing counts as mine, not even a message by this author.
    EXPECT_FALSE(timelineBubbles({message(7, me, warsaw(5, 9, 0))}, {}, std::nullopt)[0].mine);
}

TEST_F(TimelineRowsTest, CallsGoBeforeTheFirstBubbleNotOlderAndBreakTheRun)
{
    // The calls are given out of order and must come out by time. m2 follows m1 by only 2 minutes
    // and would join it, but k1 stands between them, so m2 starts a new run; k2 is newer than both
    // messages and goes last.
    const QStringList rows = rowsOf(
        {message(1, anna, warsaw(5, 10, 0)), message(2, anna, warsaw(5, 10, 2))}, {},
        {call(QStringLiteral("k1"), warsaw(5, 10, 2)), call(QStringLiteral("k0"), warsaw(5, 9, 0)),
         call(QStringLiteral("k2"), warsaw(5, 10, 3))});
    // A call at the very instant of a message comes first; two missed calls in a row share a
    // card only with nothing between them.
    EXPECT_EQ(rows, (QStringList{"day 2026-03-05", "call call-k0", "m1+", "call call-k1", "m2+",
                                 "call call-k2"}));
    // A call on the day before opens its own day.
    EXPECT_EQ(rowsOf({message(1, anna, warsaw(5, 0, 5))}, {},
                     {call(QStringLiteral("k0"), warsaw(4, 23, 50))}),
              (QStringList{"day 2026-03-04", "call call-k0", "day 2026-03-05", "m1+"}));
}

TEST_F(TimelineRowsTest, TheCallWindowFollowsTheOldestLoadedMessage)
{
    // The calls stand newest first, and the last two lie one minute apart around the oldest
    // message at 9:00 on 10 March.
    ConversationCalls calls;
    calls.counterparts = {QStringLiteral("102")};
    calls.calls = {call(QStringLiteral("new"), warsaw(20, 12, 0)),
                   call(QStringLiteral("edge"), warsaw(10, 9, 0)),
                   call(QStringLiteral("before"), warsaw(10, 8, 59))};
    ConversationState state;
    state.loading = false;
    state.messages = {message(1, anna, warsaw(10, 9, 0))};
    const ChatTime now = warsaw(20, 13, 0);
    // Reduces a window to its call ids, so the expectations also check the order.
    const auto ids = [](const CallWindow &window) {
        QStringList out;
        for (const HistoryCall &c : window.calls)
            out << c.id;
        return out;
    };

    // Older pages remain: the window starts at the oldest message, a call at that instant in.
    state.hasMore = true;
    EXPECT_EQ(ids(callsInWindow(calls, state, now)), (QStringList{"new", "edge"}));
    // Everything loaded: 7 days before the oldest message's local midnight.
    state.hasMore = false;
    // Seven days before midnight of 10 March is 3 March 00:00, so the 8:59 call now falls inside.
    EXPECT_EQ(ids(callsInWindow(calls, state, now)), (QStringList{"new", "edge", "before"}));
    // The call list stops short of the window and is not complete: reach back to its start.
    const CallWindow window = callsInWindow(calls, state, now);
    // Reading an empty optional on the next line would be undefined, so the test stops here if
    // there is no value.
    ASSERT_TRUE(window.reachBackTo.has_value());
    EXPECT_EQ(*window.reachBackTo, warsaw(3, 0, 0));
    calls.complete = true;
    // With the list marked complete there is nothing older to fetch, so no date is asked for
    // although the window still starts on 3 March.
    EXPECT_FALSE(callsInWindow(calls, state, now).reachBackTo.has_value());
    // A later content start wins.
    calls.contentFrom = warsaw(15, 0, 0);
    // The start moves from 3 to 15 March, which drops both calls of 10 March and leaves the one of
    // 20 March.
    EXPECT_EQ(ids(callsInWindow(calls, state, now)), (QStringList{"new"}));
    // No counterparts, or a first load still running: no calls.
    state.loading = true;
    // The call of 20 March is still inside the window, so only the loading flag can empty the
    // result.
    EXPECT_TRUE(callsInWindow(calls, state, now).calls.isEmpty());
    // Loading is switched off again so that the next check depends on the missing counterparts
    // alone.
    state.loading = false;
    calls.counterparts.clear();
    EXPECT_TRUE(callsInWindow(calls, state, now).calls.isEmpty());
}

} // namespace
