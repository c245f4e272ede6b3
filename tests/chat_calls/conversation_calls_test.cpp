/*
 * Checks how a conversation's phone calls are fetched page by page, merged with a cached record,
 * and refreshed by the clock, the phone state and a return to the foreground. The conversation
 * tests put their starting data into the fake history or the cache, then sign in, load the team
 * and open a page, in that order, because the numbers to ask for come from the team directory. The
 * controller's state is then compared with the requests that were counted and with the JSON in the
 * cache. Polls and delayed refreshes fire when a test advances app.clock.
 */
#include "chat_calls_fixture.h"

#include "features/chat/calls/conversation_calls_controller.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_status.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The order matters: the query and the cached "102,202" list the numbers this way, and QStringList
// equality compares positions too.
const QStringList annasNumbers{"102", "202"};

class ConversationCallsTest : public ChatCallsTest
{
protected:
    ConversationCallsController *calls(const QString &id)
    {
        return app.container().read(conversationCallsProvider(id));
    }
    // The conversation page: it watches the calls while open.
    void openPage(const QString &id)
    {
        // m_page holds one subscription, so a second call would overwrite the first. A test with
        // two open pages watches the second one itself.
        m_page = app.container().watch(nullptr, conversationCallsProvider(id),
                                       [](const ConversationCalls &) {});
    }
    void closePage()
    {
        m_page.close();
        QCoreApplication::processEvents();
    }
    // Anna's two lines are known once the team directory has loaded.
    void loadTeam()
    {
        m_team = app.container().watch(nullptr, teamProvider,
                                       [](const AsyncValue<QList<TeamMember>> &) {});
        // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
        ASSERT_TRUE(waitUntil([&] { return app.container().read(teamProvider).hasValue(); }));
    }
    // Waits for the count and the end of the refresh together, since the state can already hold
    // that many calls while a request is still running.
    bool settled(const QString &id, qsizetype count)
    {
        return waitUntil([&] {
            const ConversationCalls &s = calls(id)->state();
            return s.calls.size() == count && !calls(id)->refreshing();
        });
    }
    // Call i starts (i + 1) * minutesApart minutes ago: addCalls(25, "103") runs from 103-0, one
    // minute ago, to 103-24, twenty-five minutes ago. Ids depend on number and index alone, so a
    // second batch for the same number repeats them.
    void addCalls(int count, const QString &number, int minutesApart = 1)
    {
        for (int i = 0; i < count; ++i) {
            history.calls.append(historyCall(QStringLiteral("%1-%2").arg(number).arg(i), number,
                                             now().addSecs(-60 * minutesApart * (i + 1))));
        }
    }

    // Members, so that the subscriptions last beyond the helper that made them.
    ProviderSubscription m_page;
    ProviderSubscription m_team;
};

// Older than the calls made here, so reaching back to it asks for another page as long as the list
// is incomplete and the page budget lasts.
ChatTime ancient()
{
    return ChatTime::fromMicros(0);
}

} // namespace

// 115 + 115 = 230 calls match the two numbers; the three of 103 must stay out. Opening brings 25
// and seven reaches bring 7 * 25 = 175 more, which makes 200 on eight pages. As 200 is below 230,
// the list stays incomplete.
TEST_F(ConversationCallsTest, PagesReachBackUpToEightAndTheTotalDecidesComplete)
{
    addCalls(115, QStringLiteral("102"));
    addCalls(115, QStringLiteral("202"));
    addCalls(3, QStringLiteral("103"));
    signIn();
    loadTeam();
    openPage(x);
    ASSERT_TRUE(settled(x, 25));
    EXPECT_EQ(calls(x)->state().counterparts, annasNumbers);
    EXPECT_FALSE(calls(x)->state().complete);
    EXPECT_TRUE(historyQueries().last().contains(QStringLiteral("counterpart=102&counterpart=202")))
        << qPrintable(historyQueries().last());

    for (int reach = 0; reach < 7; ++reach)
        runSync(calls(x)->reachBack(ancient()));
    EXPECT_EQ(calls(x)->pageBudget(), ConversationCallsController::maxPages);
    EXPECT_EQ(calls(x)->state().calls.size(), 200);
    EXPECT_FALSE(calls(x)->state().complete);
    // Newest first, one per id.
    const QList<HistoryCall> loaded = calls(x)->state().calls;
    // Equal start times pass, because is_sorted fails only when a call is strictly newer than the
    // one before it.
    EXPECT_TRUE(std::is_sorted(loaded.cbegin(), loaded.cend(), [](const auto &a, const auto &b) {
        return a.startedAt > b.startedAt;
    }));

    // The page budget is spent, so a further reach must send no request even though older calls
    // remain.
    const int before = historyRequests();
    runSync(calls(x)->reachBack(ancient()));
    EXPECT_EQ(historyRequests(), before);
    // A time at or after the oldest loaded call needs nothing older.
    const ChatTime oldest = calls(x)->state().calls.last().startedAt;
    // The bound is inclusive: leaving out the call that starts exactly then would give fewer than
    // 200.
    EXPECT_EQ(calls(x)->state().from(oldest).size(), 200);

    // The record holds what the state holds, for these numbers.
    const QJsonObject record =
        QJsonDocument::fromJson(stored(QStringLiteral("chat.calls.") + x)->toUtf8()).object();
    EXPECT_EQ(record.value(QStringLiteral("counterparts")).toString(), QStringLiteral("102,202"));
    EXPECT_FALSE(record.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(record.value(QStringLiteral("calls")).toArray().size(), 200);
}

// A full page of 25 does not tell whether more calls follow, so the total decides. With 25 calls
// in the history the first page is the whole list; with 30 it leaves five, and one reach back
// completes it.
TEST_F(ConversationCallsTest, AFullLastPageIsCompleteOnlyWhenItReachesTheTotal)
{
    addCalls(25, QStringLiteral("103"));
    signIn();
    loadTeam();
    openPage(y);
    ASSERT_TRUE(settled(y, 25));
    EXPECT_TRUE(calls(y)->state().complete);
    const int requests = historyRequests();
    runSync(calls(y)->reachBack(ancient())); // complete: nothing more to reach
    EXPECT_EQ(historyRequests(), requests);

    // Emptied first, because the ids of the next batch start again at 103-0.
    history.calls = QJsonArray();
    addCalls(30, QStringLiteral("103"));
    runSync(calls(y)->refresh());
    EXPECT_EQ(calls(y)->state().calls.size(), 25);
    EXPECT_FALSE(calls(y)->state().complete);
    runSync(calls(y)->reachBack(ancient()));
    EXPECT_EQ(calls(y)->state().calls.size(), 30);
    EXPECT_TRUE(calls(y)->state().complete);
}

// The first record was written for 102 alone, while the conversation now has 102 and 202, so
// neither its calls nor its complete flag fit. The second record matches its conversation and is
// restored.
TEST_F(ConversationCallsTest, ACacheRecordOfAnotherNumberSetIsIgnored)
{
    const QByteArray call =
        QJsonDocument(historyCall("cached", "102", now().addSecs(-60))).toJson();
    store(QStringLiteral("chat.calls.") + x,
          QStringLiteral(R"({"counterparts":"102","complete":true,"calls":[%1]})")
              .arg(QString::fromUtf8(call)));
    const QByteArray benCall =
        QJsonDocument(historyCall("ben-cached", "103", now().addSecs(-60))).toJson();
    store(QStringLiteral("chat.calls.") + y,
          QStringLiteral(R"({"counterparts":"103","complete":true,"calls":[%1]})")
              .arg(QString::fromUtf8(benCall)));
    // With the history held, a call that shows up can only come from the cache.
    history.callsFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    signIn();
    loadTeam();
    openPage(x);
    QObject pageY;
    app.container().watch(&pageY, conversationCallsProvider(y), [](const ConversationCalls &) {});
    ASSERT_TRUE(waitUntil([&] { return calls(y)->state().calls.size() == 1; }));
    EXPECT_TRUE(calls(y)->state().complete);
    EXPECT_EQ(calls(x)->state().counterparts, annasNumbers);
    EXPECT_TRUE(calls(x)->state().calls.isEmpty());
}

// The record fits the numbers; what keeps it out is that the PBX's calls were loaded before it.
// The steps depend on their order: cache read held, poll answered, history held, cache released.
TEST_F(ConversationCallsTest, RestoredCallsNeverReplaceFreshOnes)
{
    const QByteArray call = QJsonDocument(historyCall("stale", "102", now().addSecs(-60))).toJson();
    store(QStringLiteral("chat.calls.") + x,
          QStringLiteral(R"({"counterparts":"102,202","complete":true,"calls":[%1]})")
              .arg(QString::fromUtf8(call)));
    cache->heldKeys.insert(QStringLiteral("chat.calls.") + x);
    history.calls.append(historyCall("fresh", "202", now().addSecs(-30)));
    signIn();
    loadTeam();
    openPage(x);
    // The numbers have to be known before the clock moves, since a conversation without
    // counterparts asks for no calls.
    ASSERT_TRUE(waitUntil([&] { return calls(x)->state().counterparts == annasNumbers; }));
    // The restore waits for the cache; the 30 s poll brings the PBX's calls first.
    app.clock.advance(30s);
    ASSERT_TRUE(settled(x, 1));
    // The refresh after the restore is held, so only the restore could change the calls.
    history.callsFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    cache->release();
    // The held request is the refresh that follows the restore, so once it has arrived the restore
    // is over and the list can be checked.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    ASSERT_EQ(calls(x)->state().calls.size(), 1);
    EXPECT_EQ(calls(x)->state().calls.first().id, QStringLiteral("fresh"));
}

// The clock moves 29 s in total, just short of the 30 s poll, so the requests after the first come
// from ended calls. Longer steps would mix polls into the count.
TEST_F(ConversationCallsTest, EndedCallsRefreshAfterTwoAndEightSecondsUntilThePageCloses)
{
    signIn();
    loadTeam();
    openPage(x);
    ASSERT_TRUE(waitUntil([&] {
        return historyRequests() == 1 && !calls(x)->refreshing() &&
               stored(QStringLiteral("chat.calls.") + x).has_value();
    }));

    const auto endCall = [&] {
        setPhone(PhoneStatus::inCall);
        setPhone(PhoneStatus::ready);
    };
    const auto after = [&](std::chrono::seconds step, int requests) {
        app.clock.advance(step);
        return waitUntil([&] { return historyRequests() == requests && !calls(x)->refreshing(); });
    };
    endCall(); // refreshes at 2 s and 8 s
    app.clock.advance(1s);
    endCall(); // and at 3 s and 9 s
    // The refreshes fall at 2, 3, 8 and 9 s and raise the count from 1 to 5. If the second end
    // cancelled the timers of the first, those at 2 and 8 s would be missing.
    EXPECT_TRUE(after(1s, 2));
    EXPECT_TRUE(after(1s, 3));
    EXPECT_TRUE(after(5s, 4));
    EXPECT_TRUE(after(1s, 5));
    // A ringing call that turns into a talk is no end.
    setPhone(PhoneStatus::incoming);
    setPhone(PhoneStatus::inCall);
    EXPECT_TRUE(after(9s, 5));

    endCall();
    app.clock.advance(1s);
    endCall();
    // The two ended calls have refreshes due 1, 2, 7 and 8 s from here. The 10 s step passes all
    // four, and the count must stay at 5.
    closePage();
    app.clock.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(historyRequests(), 5);
}

// Content starts one hour ago: the call of two hours ago lies before that, the one of ten minutes
// ago after it.
TEST_F(ConversationCallsTest, CallsBeforeTheContentStartAreLeftOut)
{
    setContentFrom(ChatTime::fromDateTime(now().addSecs(-3600)));
    history.calls.append(historyCall("before", "102", now().addSecs(-7200)));
    history.calls.append(historyCall("after", "102", now().addSecs(-600)));
    signIn();
    loadTeam();
    openPage(x);
    ASSERT_TRUE(settled(x, 1));
    EXPECT_EQ(calls(x)->state().calls.first().id, QStringLiteral("after"));
    EXPECT_TRUE(historyQueries().last().contains(QStringLiteral("from=")));
}

// 60 s spans two poll intervals, so polling as well as opening has to send nothing.
TEST_F(ConversationCallsTest, AGroupHasNoCallsAndAsksForNone)
{
    signIn();
    loadTeam();
    openPage(g);
    app.clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls(g)->state().counterparts.isEmpty());
    EXPECT_EQ(historyRequests(), 0);
}

// No team is loaded and no page opened. This list is not tied to one conversation, so the call
// with 555 belongs in it beside the one with 102.
TEST_F(ConversationCallsTest, RecentCallsFollowTheFirstHistoryPageAndTheCache)
{
    history.calls.append(historyCall("r1", "102", now().addSecs(-60)));
    history.calls.append(historyCall("r2", "555", now().addSecs(-120), false));
    signIn();
    QObject badges;
    app.container().watch(&badges, recentCallsProvider, [](const RecentCalls &) {});
    ASSERT_TRUE(waitUntil(
        [&] { return app.container().read(recentCallsProvider)->state().calls.size() == 2; }));
    EXPECT_TRUE(historyQueries().first().startsWith(QStringLiteral("page=1&pageSize=25")));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("chat.calls.recent")).has_value(); }));
    // This record is a bare array, unlike a conversation's record, which is an object with
    // counterparts and complete.
    EXPECT_EQ(QJsonDocument::fromJson(stored(QStringLiteral("chat.calls.recent"))->toUtf8())
                  .array()
                  .size(),
              2);

    // Every 30 s in the foreground; not in the background.
    history.calls.append(historyCall("r3", "102", now().addSecs(-30)));
    app.clock.advance(30s);
    ASSERT_TRUE(waitUntil(
        [&] { return app.container().read(recentCallsProvider)->state().calls.size() == 3; }));
    setForeground(false);
    const int requests = historyRequests();
    app.clock.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(historyRequests(), requests);
    setForeground(true); // the return refreshes
    // The clock has not moved since the return, so the one extra request comes from the return
    // itself and not from a poll.
    EXPECT_TRUE(waitUntil([&] { return historyRequests() == requests + 1; }));
}
