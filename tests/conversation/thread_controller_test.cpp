/*
 * Runs the thread controller of a chat conversation against a fake PBX and checks both the state
 * it exposes and the messages it leaves in the cache. Tests either open the page through the
 * provider container, where opening alone starts a load, or build a controller directly and await
 * its load. Cached messages are seeded before sign-in, and the server's answer is scripted before
 * the request that takes it. Live changes come in over the container's chat bus instead of the
 * server.
 */
#include "conversation_fixture.h"

#include "features/chat/chat_bus.h"
#include "features/chat/conversation/thread_controller.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QPointer>

using namespace halvestra;

namespace {

class ThreadControllerTest : public ConversationFixture
{
protected:
    // The body runs before the base fixture is torn down, so the subscription ends while the
    // container is still there. A test may have closed the page already, so a second close has to
    // be harmless.
    ~ThreadControllerTest() override { page.close(); }

    // The thread page opened with the id of the message at this seq.
    ThreadController *open(qint64 seq)
    {
        // The id may be that of a reply; the key does not have to name the thread's root.
        const ThreadKey key{x, FakePbxConversation::idOf(seq)};
        // This subscription keeps the controller alive after the method returns, and closing it
        // lets the controller be destroyed. The listener is empty because the tests poll state()
        // instead.
        page = app.container().watch(nullptr, threadControllerProvider(key),
                                     [](const ThreadState &) {});
        // The pointer is not owning and is good only while the page subscription is open.
        return app.container().read(threadControllerProvider(key));
    }
    // A reply belongs to the thread of message 5 unless another root is given: reply(8, 2) is
    // message 8 in the thread of message 2.
    QJsonObject reply(qint64 seq, qint64 root = 5) const { return pages->message(seq, root); }
    void publish(const ChatDelta &delta) { app.container().read(chatBusProvider)->publish(delta); }
    Message messageOf(const QJsonObject &json) const { return Message::fromJson(json); }

    // Stays default constructed in tests that build their controller directly; the destructor
    // closes it all the same.
    ProviderSubscription page;
};

TEST_F(ThreadControllerTest, AThreadOpenedByAReplyResolvesToItsRoot)
{
    seed({reply(7)}); // the root is not cached
    signedIn();
    // Holding the answer back leaves time to look at the state built from the cache alone.
    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::hold));
    ThreadController *thread = open(7);

    // One held request shows that the load has reached the server and is still unanswered.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    ASSERT_TRUE(thread->state().root);
    // Until the root is known, the reply that opened the thread stands in its place. Since there
    // is something to show, loading is already false.
    EXPECT_EQ(thread->state().root->seq, 7);
    EXPECT_FALSE(thread->state().loading);

    pbx.server().releaseHeld(
        HttpResponse::json(QJsonObject{{QStringLiteral("root"), pages->message(5)},
                                       {QStringLiteral("items"), QJsonArray{reply(6), reply(7)}},
                                       {QStringLiteral("hasMore"), true}}));
    // The root is set already, to message 7, so the wait has to look for the change of seq to 5.
    ASSERT_TRUE(waitUntil([&] { return thread->state().root && thread->state().root->seq == 5; }));
    // Message 7 moves from the place of the root into the replies once the real root is there.
    EXPECT_EQ(seqsOf(thread->state().replies), (QList<qint64>{6, 7}));
    EXPECT_EQ(thread->threadRootId(), FakePbxConversation::idOf(5));
    // The cache is waited for on its own, as the state may change before the messages are written.
    ASSERT_TRUE(waitUntil([&] { return cachedSeqs(x) == QList<qint64>{5, 6, 7}; }));

    // The load asks by the id it was opened with; older replies by the resolved root.
    pages->answerThread(pages->message(5), {reply(3)}, false);
    runSync(thread->loadOlder());
    // The older page is merged in front of the replies already held and does not replace them.
    EXPECT_EQ(seqsOf(thread->state().replies), (QList<qint64>{3, 6, 7}));
    EXPECT_FALSE(thread->state().hasMore);
    const auto &requests = pbx.server().requests();
    QStringList threadPaths;
    // Keeps the thread requests only, each cut down to the message id, which is the last but one
    // part of the path, and the query.
    for (const HttpRequest &request : requests) {
        if (request.path.endsWith(QLatin1String("/thread")))
            threadPaths.append(request.path.section(u'/', -2, -2) + u'?' + request.query);
    }
    // The second request counts back from 6, the oldest reply held when loadOlder() was called.
    EXPECT_EQ(threadPaths, (QStringList{FakePbxConversation::idOf(7) + QStringLiteral("?limit=50"),
                                        FakePbxConversation::idOf(5) +
                                            QStringLiteral("?beforeSeq=6&limit=50")}));
}

TEST_F(ThreadControllerTest, ACachedRootShowsAtOnceWithItsCachedReplies)
{
    // Message 4 belongs to the thread of message 2, so it must not show up here although it is in
    // the same cache.
    seed({pages->message(5), reply(6), reply(8), reply(9), reply(4, 2)});
    signedIn();
    // The page starts at 8: 6 is gone from the PBX, 9 is newer than anything it holds.
    pages->answerThread(pages->message(5), {reply(8), reply(10)}, false);
    ThreadController *thread = open(5);

    // Only the server has message 10, so its arrival tells the merged state from the cached one.
    ASSERT_TRUE(waitUntil([&] { return seqsOf(thread->state().replies).contains(10); }));
    // Cached 6 lies before the first reply of the answer and is dropped. Cached 9 lies after it
    // and stays, although the answer does not list it.
    EXPECT_EQ(seqsOf(thread->state().replies), (QList<qint64>{8, 9, 10}));
    EXPECT_FALSE(thread->state().loading);
    EXPECT_FALSE(thread->state().failed);
}

TEST_F(ThreadControllerTest, AnAnswerWithoutRepliesKeepsTheCachedOnes)
{
    // An empty answer has no first reply to measure the cached ones against, so both 6 and 8 have
    // to stay.
    seed({pages->message(5), reply(6), reply(8)});
    signedIn();
    // Two answers are needed: one for the load that opening starts, one for the explicit load
    // below.
    pages->answerThread(pages->message(5), {}, false);
    pages->answerThread(pages->message(5), {}, false);
    ThreadController *thread = open(5);

    // This shows only that the first request was made, not that its answer was handled, which is
    // why a second load is awaited before the check.
    ASSERT_TRUE(waitUntil([&] { return pages->threadQueries().size() == 1; }));
    runSync(thread->load()); // the same answer again, fully awaited
    EXPECT_EQ(seqsOf(thread->state().replies), (QList<qint64>{6, 8}));
}

TEST_F(ThreadControllerTest, LiveChangesReachOnlyTheirThread)
{
    signedIn();
    pages->answerThread(pages->message(5), {reply(6)}, false);
    ThreadController *thread = open(5);
    ASSERT_TRUE(waitUntil([&] { return thread->state().replies.size() == 1; }));

    publish(MessageChanged{x, messageOf(reply(7))});
    publish(MessageChanged{x, messageOf(reply(8, 2))}); // another thread
    // A message without a root is no reply, so it must not join the thread.
    publish(MessageChanged{x, messageOf(pages->message(9))});
    // The same seq as the root with a new text has to update the root and leave the replies alone.
    QJsonObject editedRoot = pages->message(5);
    editedRoot.insert(QStringLiteral("text"), QStringLiteral("edited root"));
    publish(MessageChanged{x, messageOf(editedRoot)});
    publish(ConversationGone{y});

    // There is no wait between publishing and checking, so the bus has to deliver before publish()
    // returns.
    EXPECT_EQ(seqsOf(thread->state().replies), (QList<qint64>{6, 7}));
    EXPECT_EQ(thread->state().root->text, QStringLiteral("edited root"));
    EXPECT_FALSE(thread->state().gone);

    publish(ConversationGone{x});
    EXPECT_TRUE(thread->state().gone);
}

TEST_F(ThreadControllerTest, WithoutALinkAndNothingCachedTheThreadKeepsLoading)
{
    // Without signedIn() there is no link to ask over. The load ends, but with nothing to show the
    // thread still counts as loading, neither failed nor gone.
    ThreadController thread(app.container(), ThreadKey{x, FakePbxConversation::idOf(5)});
    runSync(thread.load());
    EXPECT_TRUE(thread.state().loading);
    EXPECT_FALSE(thread.state().root);
}

TEST_F(ThreadControllerTest, RefusalsSetGoneOrFailed)
{
    signedIn();
    // A 404 is a definite answer that the thread does not exist, so it sets gone.
    pages->answerThreadWith(HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                                                QStringLiteral("No such thread.")));
    ThreadController missing(app.container(), ThreadKey{x, FakePbxConversation::idOf(5)});
    runSync(missing.load());
    EXPECT_TRUE(missing.state().gone);
    EXPECT_FALSE(missing.state().loading);

    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::close), -1);
    // A fresh controller starts without the gone flag of the first. A dropped connection says
    // nothing about the thread itself, so it sets failed instead.
    ThreadController offline(app.container(), ThreadKey{x, FakePbxConversation::idOf(5)});
    runSync(offline.load());
    EXPECT_TRUE(offline.state().failed);
    EXPECT_FALSE(offline.state().gone);
}

TEST_F(ThreadControllerTest, OlderRepliesOfflineLeaveTheThreadAsItWas)
{
    signedIn();
    // The answer says there is more, so that loadOlder() has a reason to ask.
    pages->answerThread(pages->message(5), {reply(6), reply(7)}, true);
    ThreadController thread(app.container(), ThreadKey{x, FakePbxConversation::idOf(5)});
    runSync(thread.load());
    // A copy, so that later changes to the controller's state do not reach it.
    const ThreadState before = thread.state();
    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::close), -1);

    runSync(thread.loadOlder());

    EXPECT_EQ(thread.state(), before);
    // Equality would also hold if the flag were set in both states, so it is checked by itself.
    EXPECT_FALSE(thread.state().loadingOlder);
}

TEST_F(ThreadControllerTest, AnAnswerAfterTheThreadClosedChangesNothing)
{
    signedIn();
    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::hold));
    // QPointer turns null when the controller is destroyed, so the test can watch for that without
    // touching a dead object.
    const QPointer<ThreadController> thread = open(5);
    // The request has to be under way before the page closes, or there would be no late answer to
    // test.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));

    page.close();
    ASSERT_TRUE(waitUntil([&] { return thread.isNull(); }));
    pbx.server().releaseHeld(
        HttpResponse::json(QJsonObject{{QStringLiteral("root"), pages->message(5)},
                                       {QStringLiteral("items"), QJsonArray{reply(6)}},
                                       {QStringLiteral("hasMore"), false}}));
    // A later request over the same client is answered after the released one was handled.
    ThreadController probe(app.container(), ThreadKey{x, FakePbxConversation::idOf(5)});
    pages->answerThreadWith(HttpResponse::ofMode(HttpResponse::Mode::close), -1);
    // The probe's own request is cut off, so it brings no messages that could fill the cache.
    runSync(probe.load());

    // Had the late answer been stored, the cache would now hold 5 and 6.
    EXPECT_TRUE(cachedSeqs(x).isEmpty());
}

} // namespace
