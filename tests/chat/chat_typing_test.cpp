/*
 * Checks both directions of typing signals: the user's own announcements, throttled on their way
 * to the fake PBX, and other people's frames, kept as entries that expire. Frames are passed
 * straight to the controller, so most of the receiving tests need no sign-in. Expiry and
 * throttling run on the manual clock, while requests to the fake PBX take real time and are waited
 * for. Counting the clock's active timers shows whether an entry or throttle left one behind.
 */
#include "chat_test_app.h"

#include "features/chat/chat_typing_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("typing-token");

// Builds the JSON text of a typing signal. Optional fields are left out rather than written as
// null, and the expiry is a raw JSON value so that a case can pass a fraction such as 2500.9.
QString frame(const QString &conversationId, const QString &actorId,
              std::optional<QString> threadRootId = std::nullopt,
              std::optional<QJsonValue> expiresInMs = std::nullopt)
{
    QJsonObject signal{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("actor"), QJsonObject{{QStringLiteral("id"), actorId},
                                              {QStringLiteral("displayName"),
                                               QString(QStringLiteral("Actor ") + actorId)}}}};
    if (threadRootId)
        signal.insert(QStringLiteral("threadRootId"), *threadRootId);
    if (expiresInMs)
        signal.insert(QStringLiteral("expiresInMs"), *expiresInMs);
    return QString::fromUtf8(QJsonDocument(signal).toJson(QJsonDocument::Compact));
}

// Keeps the order of the list, so the tests can also check the order of the typers.
QStringList idsOf(const QList<ActorRef> &actors)
{
    QStringList ids;
    for (const ActorRef &actor : actors)
        ids.append(actor.id);
    return ids;
}

class ChatTypingTest : public ::testing::Test
{
protected:
    ChatTypingTest()
    {
        // The actor id "me" is what the test of the user's own frames relies on. The limits are
        // only filled in; no test here depends on their size.
        chat.status = QJsonDocument::fromJson(R"({"chatEnabled":true,
            "actor":{"id":"me","displayName":"Me"},"notice":{"version":1},
            "limits":{"maxMessageBytes":1,"maxFileBytes":1,"remoteMaxFileBytes":1,
            "maxGroupMembers":1,"chunkBytes":1}})")
                          .object();
        conversation = chat.addConversation(QStringLiteral("direct"),
                                            {chat.addPerson(QStringLiteral("Anna"), "102")});
    }

    ChatTypingController *typing() { return app.container().read(chatTypingProvider); }
    TypingState state() { return typing()->state(); }
    QStringList typers(const QString &conversationId = QStringLiteral("c1"),
                       std::optional<QString> thread = std::nullopt, bool anyThread = false)
    {
        return idsOf(typersOf(state(), conversationId, thread, anyThread));
    }
    // Signed in, the link ready and the user's own actor known.
    void ready()
    {
        // Read before signing in so that the controller already exists when the session appears.
        // Both conditions are awaited because announcing needs the client, and ignoring the user's
        // own frames needs the actor from the status.
        app.container().read(collaborationProvider);
        app.signIn(pbx.apiUrl(), token);
        ASSERT_TRUE(waitUntil([&] {
            return app.container().read(collaborationClientProvider) != nullptr &&
                   app.container().read(collaborationProvider)->state().status.has_value();
        }));
    }

    // The PBX is declared first because the chat fake and the app both take a reference to it, and
    // it must be destroyed last.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    ChatTestApp app{pbx};
    QString conversation;
};

} // namespace

TEST_F(ChatTypingTest, TenSecondsOfTypingSendThreeRequests)
{
    ready();
    // One hundred ticks of 100 ms are announced from 0 to 9.9 s. A throttle of four seconds lets
    // through those at 0, 4 and 8 s, hence three.
    for (int tick = 0; tick < 100; ++tick) {
        typing()->announce(conversation, std::nullopt);
        app.clock.advance(100ms);
    }
    ASSERT_TRUE(waitUntil([&] { return chat.typingPosts.size() >= 3; }));
    // The wait never succeeds on purpose: it gives a fourth request 300 ms of real time to show up
    // before the exact count is checked.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(chat.typingPosts.size(), 3);
    EXPECT_EQ(chat.typingPosts.first().value("body").toObject(), QJsonObject());
}

TEST_F(ChatTypingTest, AThreadAndItsConversationAreThrottledApart)
{
    ready();
    // The clock stands still, so only the first announcement for each target passes. The bodies
    // are then compared without regard to order, as the two requests may arrive either way round.
    typing()->announce(conversation, std::nullopt);
    typing()->announce(conversation, QStringLiteral("root"));
    typing()->announce(conversation, QStringLiteral("root"));
    typing()->announce(conversation, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return chat.typingPosts.size() == 2; }));
    QList<QJsonObject> bodies;
    for (const QJsonObject &post : std::as_const(chat.typingPosts))
        bodies.append(post.value("body").toObject());
    EXPECT_TRUE(bodies.contains(QJsonObject()));
    EXPECT_TRUE(
        bodies.contains(QJsonObject{{QStringLiteral("threadRootId"), QStringLiteral("root")}}));
}

TEST_F(ChatTypingTest, WithoutAClientNothingIsSentButTheThrottleRuns)
{
    typing()->announce(conversation, std::nullopt);
    // The throttle's timer starts even though nobody is signed in, and it must end by itself
    // instead of being renewed.
    EXPECT_EQ(app.clock.activeTimers(), 1);
    app.clock.advance(4s);
    EXPECT_EQ(app.clock.activeTimers(), 0);
    EXPECT_TRUE(chat.typingPosts.isEmpty());
}

TEST_F(ChatTypingTest, EntriesLiveForTheirClampedTime)
{
    struct Case
    {
        const char *name;
        std::optional<QJsonValue> expiresInMs;
        std::chrono::milliseconds lives;
    };
    // A missing expiry gives 6 s, and given ones are held between 1 s and 15 s: 500 becomes 1000
    // and 60000 becomes 15000. A fraction is cut off, not rounded up, so 2500.9 lives 2500 ms.
    const Case cases[] = {
        {"default", std::nullopt, 6000ms},
        {"too short", 500, 1000ms},
        {"too long", 60000, 15000ms},
        {"fraction", 2500.9, 2500ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typing()->receivedFrame(frame("c1", "anna", std::nullopt, c.expiresInMs));
        // Checks both sides of the limit: by default the entry is still there at 5999 ms and gone
        // at 6000 ms. Each case ends empty, so the next starts afresh.
        app.clock.advance(c.lives - 1ms);
        EXPECT_EQ(typers(), QStringList{"anna"});
        app.clock.advance(1ms);
        EXPECT_TRUE(state().isEmpty());
    }
}

TEST_F(ChatTypingTest, ASecondSignalRestartsTheEntry)
{
    // Both entries start at 0 and would end at 6 s. Anna's second signal at 3 s moves her end to 9
    // s, so Piotr leaves at 6 s and she is still there at 8.999 s.
    typing()->receivedFrame(frame("c1", "anna"));
    typing()->receivedFrame(frame("c1", "piotr"));
    app.clock.advance(3s);
    typing()->receivedFrame(frame("c1", "anna"));
    // One entry, moved to the end.
    EXPECT_EQ(typers(), (QStringList{"piotr", "anna"}));
    app.clock.advance(3s);
    EXPECT_EQ(typers(), QStringList{"anna"});
    app.clock.advance(3s - 1ms);
    EXPECT_EQ(typers(), QStringList{"anna"});
    app.clock.advance(1ms);
    EXPECT_TRUE(state().isEmpty());
}

TEST_F(ChatTypingTest, AThreadAndItsConversationHaveEntriesOfTheirOwn)
{
    typing()->receivedFrame(frame("c1", "anna"));
    typing()->receivedFrame(frame("c1", "anna", QStringLiteral("root")));
    typing()->receivedFrame(frame("c1", "piotr", QStringLiteral("root")));
    typing()->receivedFrame(frame("c1", "ola", QStringLiteral("other")));
    // Four entries but three people: Anna has one in the conversation and one in the thread.
    // Asking for any thread must name her once.
    EXPECT_EQ(state().value("c1").size(), 4);
    EXPECT_EQ(typers(), QStringList{"anna"});
    EXPECT_EQ(typers("c1", QStringLiteral("root")), (QStringList{"anna", "piotr"}));
    EXPECT_EQ(typers("c1", std::nullopt, true), (QStringList{"anna", "piotr", "ola"}));
    EXPECT_TRUE(typers("c2", std::nullopt, true).isEmpty());

    // Anna's message arrives: she stops everywhere in the conversation, and her timers go.
    typing()->stopped("c1", "anna");
    EXPECT_EQ(typers("c1", std::nullopt, true), (QStringList{"piotr", "ola"}));
    EXPECT_EQ(app.clock.activeTimers(), 2);
}

TEST_F(ChatTypingTest, StoppingTouchesOnlyThatActor)
{
    typing()->receivedFrame(frame("c1", "ann"));
    typing()->receivedFrame(frame("c1", "anna"));
    // Stopping someone who has no entry must not emit a change, or watchers would be woken for
    // nothing.
    QSignalSpy changes(typing(), &ChatTypingController::stateChanged);
    typing()->stopped("c1", "piotr");
    EXPECT_EQ(changes.count(), 0);
    // "ann" begins "anna" but is its own actor: her timer stays.
    typing()->stopped("c1", "ann");
    EXPECT_EQ(typers(), QStringList{"anna"});
    EXPECT_EQ(app.clock.activeTimers(), 1);
    typing()->stopped("c1", "anna");
    // The last entry takes the conversation's key with it; an empty list left behind would make
    // the state look occupied.
    EXPECT_FALSE(state().contains("c1"));
}

TEST_F(ChatTypingTest, TheUsersOwnActorAndBadFramesAreIgnored)
{
    ready();
    // Signing in may leave timers of its own, so the count is compared with this baseline instead
    // of zero.
    const int timers = app.clock.activeTimers();
    // The first frame is well formed and is dropped only because the actor is the user. The others
    // fail on syntax, on a missing field or on a wrong type; an expiry that is not a number
    // rejects the whole frame instead of falling back to the default.
    const QString bad[] = {
        frame("c1", "me"),
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral(R"({"conversationId":"c1"})"),
        QStringLiteral(R"({"conversationId":5,"actor":{"id":"a","displayName":"A"}})"),
        QStringLiteral(R"({"conversationId":"c1","actor":{"id":"a"}})"),
        QStringLiteral(R"({"conversationId":"c1","actor":{"id":"a","displayName":"A"},)"
                       R"("expiresInMs":"soon"})"),
    };
    for (const QString &data : bad) {
        typing()->receivedFrame(data);
        EXPECT_TRUE(state().isEmpty()) << data.toStdString();
    }
    EXPECT_EQ(app.clock.activeTimers(), timers);
}

TEST_F(ChatTypingTest, SigningOutClearsEntriesAndTimers)
{
    ready();
    typing()->receivedFrame(frame("c1", "anna"));
    // Now an entry's expiry and a throttle are both running, so the zero count after signing out
    // covers the two kinds of timer.
    typing()->announce(conversation, std::nullopt);
    EXPECT_FALSE(state().isEmpty());
    app.signOut();
    EXPECT_TRUE(state().isEmpty());
    EXPECT_EQ(app.clock.activeTimers(), 0);
    app.signIn(pbx.apiUrl(), token);
    // Signing in again must not bring back entries from the earlier session.
    EXPECT_TRUE(state().isEmpty());
}
