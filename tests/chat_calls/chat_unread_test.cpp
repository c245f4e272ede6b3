#include "chat_calls_fixture.h"

#include "features/chat/calls/calls_seen_controller.h"
#include "features/chat/calls/chat_unread.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/calls/read_times.h"
#include "features/chat/collaboration_controller.h"
#include "features/contacts/directory_lists.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonDocument>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

using Missed = QMap<QString, int>;

class ChatUnreadTest : public ChatCallsTest
{
protected:
    // The badges: they keep the counts (and the recent calls) alive.
    void watchBadges()
    {
        app.container().watch(&m_badges, chatUnreadProvider, [](const ChatUnread &) {});
        app.container().listen(&m_badges, missedCallsUnreadProvider,
                               [this](const Missed &, const Missed &next) { seenMaps << next; });
        app.container().watch(&m_badges, teamProvider,
                              [](const AsyncValue<QList<TeamMember>> &) {});
        ASSERT_TRUE(waitUntil([&] { return app.container().read(teamProvider).hasValue(); }));
    }
    Missed missed() { return app.container().read(missedCallsUnreadProvider); }
    ChatUnread unread() { return app.container().read(chatUnreadProvider); }
    CallsSeenController *callsSeen() { return app.container().read(callsSeenProvider); }
    ChatTime ago(int minutes) const { return ChatTime::fromDateTime(now().addSecs(-60 * minutes)); }
    void missedCall(const QString &id, const QString &number, int minutesAgo)
    {
        history.calls.prepend(historyCall(id, number, now().addSecs(-60 * minutesAgo)));
    }
    // A new history page reaches the badges with the next 30 s poll.
    void poll() { app.clock.advance(30s); }
    bool counts(const Missed &expected)
    {
        return waitUntil([&] { return missed() == expected; });
    }

    QObject m_badges;
    QList<Missed> seenMaps;
};

} // namespace

TEST_F(ChatUnreadTest, MissedCallsFollowTheHistoryUntilSeenOrRead)
{
    missedCall("anna-1", "102", 60);
    missedCall("anna-2", "202", 30); // Anna's second line
    history.calls.prepend(historyCall("anna-answered", "102", now().addSecs(-20 * 60), false));
    missedCall("ben-1", "103", 10);
    missedCall("stranger", "555", 5);
    missedCall("anna-old", "102", 8 * 24 * 60); // more than a week ago
    startLive();
    watchBadges();
    ASSERT_TRUE(counts({{x, 2}, {y, 1}}));
    EXPECT_EQ(unread(), (ChatUnread{3, 0}));

    // Looking at Anna's calls up to the second one clears both.
    runSync(callsSeen()->seen(x, ago(30)));
    ASSERT_TRUE(counts({{y, 1}}));
    // A later missed call counts again.
    missedCall("anna-3", "102", 1);
    poll();
    ASSERT_TRUE(counts({{x, 1}, {y, 1}}));

    // Reading Ben's conversation moves its read time to now.
    runSync(chatController()->markCallsRead(y));
    ASSERT_TRUE(counts({{x, 1}}));

    // A conversation notified only for mentions keeps its count off the badge.
    runSync(chatController()->setNotifyLevel(x, NotifyLevel::mentions));
    ASSERT_TRUE(waitUntil([&] { return unread().calls == 0; }));
    EXPECT_EQ(missed(), (Missed{{x, 1}}));

    // A message from Anna: the message counts, the calls before it no longer do.
    runSync(chatController()->setNotifyLevel(x, NotifyLevel::all));
    chat.addMessage(x, anna, QStringLiteral("Call me back"));
    ASSERT_TRUE(waitUntil([&] { return unread() == ChatUnread{0, 1}; }));
    EXPECT_TRUE(missed().isEmpty());
}

TEST_F(ChatUnreadTest, NoCountsWithoutChatForAPersonOrWithoutMissedCalls)
{
    history.calls.append(historyCall("answered", "102", now().addSecs(-60), false));
    history.calls.append(FakePbxHistory::call("out", "outbound", "103", now().addSecs(-120),
                                              QStringLiteral("no_answer")));
    startLive();
    watchBadges();
    ASSERT_TRUE(waitUntil(
        [&] { return app.container().read(recentCallsProvider)->state().calls.size() == 2; }));
    EXPECT_TRUE(missed().isEmpty());

    missedCall("anna", "102", 1);
    poll();
    ASSERT_TRUE(counts({{x, 1}}));

    // A shared-number actor has no calls in chat.
    QJsonObject status = chat.chatOnStatus();
    QJsonObject actor = chat.me;
    actor.insert(QStringLiteral("kind"), QStringLiteral("shared_number"));
    status.insert(QStringLiteral("actor"), actor);
    chat.status = status;
    runSync(app.container().read(collaborationProvider)->refresh());
    EXPECT_TRUE(counts({}));

    // Chat switched off: nothing either.
    status = chat.chatOnStatus();
    status.insert(QStringLiteral("chatEnabled"), false);
    chat.status = status;
    runSync(app.container().read(collaborationProvider)->refresh());
    EXPECT_TRUE(counts({}));
}

TEST_F(ChatUnreadTest, TheReadPositionComesFromTheCacheWhenFound)
{
    missedCall("before-read", "102", 150);
    missedCall("between", "102", 90);
    missedCall("after-last", "102", 30);
    startLive();
    // Read up to seq 5 (two hours ago, in the cache); the last message (seq 6) an hour ago.
    Message readPosition;
    readPosition.id = QStringLiteral("00000000-0000-4000-8000-000000000005");
    readPosition.conversationId = x;
    readPosition.seq = 5;
    readPosition.author.id = anna;
    readPosition.author.displayName = QStringLiteral("Anna");
    readPosition.createdAt = ago(120);
    runSync(cache->saveMessages({readPosition}));
    Conversation unreadX = *chatController()->state().byId(x);
    unreadX.lastReadSeq = 5;
    unreadX.lastSeq = 6;
    unreadX.unread = 1;
    LastMessage last;
    last.createdAt = ago(60);
    unreadX.lastMessage = last;
    runSync(chatController()->upsert(unreadX));

    watchBadges();
    // Until the read time is known only the call after the last message counts; then also the
    // one between the read position and the last message.
    ASSERT_TRUE(counts({{x, 2}}));
    ASSERT_FALSE(seenMaps.isEmpty());
    EXPECT_EQ(seenMaps.first(), (Missed{{x, 1}}));
    EXPECT_EQ(app.container().read(readTimesProvider)->state().value(ReadTimes::keyOf(x, 5)),
              readPosition.createdAt);
}

TEST_F(ChatUnreadTest, SeenTimesOnlyMoveForwardAndSurviveInTheCache)
{
    store(QStringLiteral("chat.calls.seen"),
          QStringLiteral(R"({"%1":"2026-03-01T10:00:00.000Z","%2":"not a time"})").arg(x, y));
    signIn();
    ASSERT_TRUE(waitUntil([&] { return callsSeen()->state().contains(x); }));
    EXPECT_FALSE(callsSeen()->state().contains(y));
    const ChatTime restored = callsSeen()->state().value(x);

    runSync(callsSeen()->seen(x, ChatTime::fromMicros(restored.micros() - 1)));
    EXPECT_EQ(callsSeen()->state().value(x), restored);
    EXPECT_TRUE(stored(QStringLiteral("chat.calls.seen"))->contains(QStringLiteral("not a time")));

    const ChatTime later = ChatTime::fromMicros(restored.micros() + 1000);
    runSync(callsSeen()->seen(y, later));
    const QJsonObject written =
        QJsonDocument::fromJson(stored(QStringLiteral("chat.calls.seen"))->toUtf8()).object();
    EXPECT_EQ(written.value(y).toString(), later.toWire());
    EXPECT_EQ(written.value(x).toString(), restored.toWire());

    // A restore keeps the later of both times per conversation.
    const CallsSeen current{{x, ChatTime::fromMicros(restored.micros() + 5)}, {y, restored}};
    const CallsSeen fromCache{{x, restored}, {y, later}, {g, restored}};
    const CallsSeen merged = mergeCallsSeen(fromCache, current);
    EXPECT_EQ(merged, (CallsSeen{{x, current.value(x)}, {y, later}, {g, restored}}));
}

TEST_F(ChatUnreadTest, AMalformedSeenRecordIsAbandoned)
{
    store(QStringLiteral("chat.calls.seen"),
          QStringLiteral(R"({"%1":"2026-03-01T10:00:00.000Z","%2":42})").arg(x, y));
    signIn();
    runSync(callsSeen()->restore());
    EXPECT_TRUE(callsSeen()->state().isEmpty());
}
