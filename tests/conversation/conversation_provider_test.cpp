/*
 * Checks the controller as the container runs it: opening the page watches its provider, which
 * creates the controller and starts the first load by itself, and closing the page disposes of it.
 * Nothing here hands that load to the test, so the tests wait for a state with waitUntil. Live
 * messages go in through the chat controller and must reach the open list. Answers and pending
 * jumps are set before open(), as the load may use them at once.
 */
#include "conversation_fixture.h"

#include "features/chat/conversation/chat_jump.h"
#include "features/chat/conversation/conversation_controller.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QPointer>

using namespace halvestra;

namespace {

// The conversation page's view of a controller: made by the container while watched.
class ConversationProviderTest : public ConversationFixture
{
protected:
    // Runs before the base class destroys app, so the subscription is closed while the container
    // still exists.
    ~ConversationProviderTest() override { page.close(); }

    // The container owns the controller and the page subscription keeps it there, so the returned
    // pointer must not be used once page is closed.
    ConversationController *open()
    {
        page = app.container().watch(nullptr, conversationControllerProvider(x),
                                     [](const ConversationState &) {});
        return app.container().read(conversationControllerProvider(x));
    }
    Message messageOf(const QJsonObject &json) const { return Message::fromJson(json); }

    ProviderSubscription page;
};

TEST_F(ConversationProviderTest, APendingJumpIsTakenByTheFirstLoad)
{
    signedIn();
    app.container().read(chatJumpProvider)->request(x, 30);
    pages->answerMessages(seqRange(10, 49), true, true);

    ConversationController *conversation = open();

    ASSERT_TRUE(waitUntil([&] { return conversation->state().aroundSeq == 30; }));
    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(10, 49));
    EXPECT_EQ(app.container().read(chatJumpProvider)->state(), std::nullopt);
    // A single request: the jump replaces the load of the newest page instead of following it.
    EXPECT_EQ(pages->messageQueries(), QStringList{QStringLiteral("aroundSeq=30&limit=40")});
}

TEST_F(ConversationProviderTest, AJumpWindowTakesEditsButNoNewMessages)
{
    signedIn();
    app.container().read(chatJumpProvider)->request(x, 30);
    pages->answerMessages(seqRange(10, 49), true, true);
    ConversationController *conversation = open();
    ASSERT_TRUE(waitUntil([&] { return conversation->state().aroundSeq == 30; }));

    // Seq 200 lies beyond the window's end at 49. Adding it would make the list look continuous
    // although the messages between are not loaded.
    runSync(chatController()->messageArrived(messageOf(pages->message(200)), true));
    QJsonObject edited = pages->message(30);
    edited.insert(QStringLiteral("text"), QStringLiteral("edited"));
    runSync(chatController()->messageUpdated(messageOf(edited)));

    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(10, 49));
    // The window starts at seq 10, so index 20 is seq 30.
    EXPECT_EQ(conversation->state().messages.at(20).text, QStringLiteral("edited"));
}

TEST_F(ConversationProviderTest, LiveMessagesOfTheConversationJoinItsList)
{
    signedIn();
    pages->answerMessages(seqRange(1, 3), false);
    ConversationController *conversation = open();
    ASSERT_TRUE(waitUntil([&] { return conversation->state().messages.size() == 3; }));

    // 4 is an ordinary message and joins, 5 is a thread-only reply and stays out, 6 is a reply
    // also sent to the conversation and joins, and 7 belongs to y.
    runSync(chatController()->messageArrived(messageOf(pages->message(4)), true));
    runSync(chatController()->messageArrived(messageOf(pages->message(5, 1)), true));
    runSync(chatController()->messageArrived(messageOf(pages->message(6, 1, true)), true));
    runSync(chatController()->messageArrived(
        messageOf(FakePbxConversation(pbx, chat, y, ben).message(7)), true));
    // Delivered twice, live and in a page: shown once.
    runSync(chatController()->messageArrived(messageOf(pages->message(4)), false));

    EXPECT_EQ(seqsOf(conversation->state().messages), (QList<qint64>{1, 2, 3, 4, 6}));

    runSync(chatController()->remove(x));
    EXPECT_TRUE(conversation->state().gone);
    EXPECT_FALSE(conversation->state().loading);
}

TEST_F(ConversationProviderTest, AnAnswerAfterThePageClosedChangesNothing)
{
    signedIn();
    pages->answerMessagesWith(HttpResponse::ofMode(HttpResponse::Mode::hold));
    const QPointer<ConversationController> conversation = open();
    // The request must have reached the server before the page closes, or there would be no late
    // answer to release.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));

    page.close();
    ASSERT_TRUE(waitUntil([&] { return conversation.isNull(); }));
    EXPECT_FALSE(app.container().exists(conversationControllerProvider(x)));
    pbx.server().releaseHeld(
        HttpResponse::json(QJsonObject{{QStringLiteral("items"), QJsonArray{pages->message(1)}},
                                       {QStringLiteral("hasMore"), false}}));
    // A later request over the same client is answered after the released one was handled.
    offline();
    // The probe's own request is closed without an answer, so it adds nothing to the cache. Had
    // the late answer been stored for the closed page, seq 1 would be found below.
    ConversationController probe(app.container(), x);
    runSync(probe.load());

    EXPECT_TRUE(cachedSeqs(x).isEmpty());
}

TEST_F(ConversationProviderTest, ANewVisitLoadsAgain)
{
    signedIn();
    pages->answerMessages(seqRange(1, 2), false);
    ConversationController *first = open();
    ASSERT_TRUE(waitUntil([&] { return first->state().messages.size() == 2; }));
    page.close();
    // Disposal can come some time after the close. Opening earlier could find the first controller
    // again, with no new load to observe.
    ASSERT_TRUE(
        waitUntil([&] { return !app.container().exists(conversationControllerProvider(x)); }));

    pages->answerMessages(seqRange(1, 3), false);
    ConversationController *second = open();
    EXPECT_TRUE(second->state().loading);
    ASSERT_TRUE(waitUntil([&] { return second->state().messages.size() == 3; }));
    EXPECT_EQ(pages->messageQueries().size(), 2);
}

} // namespace
