/*
 * Checks how the chat outbox carries entries from the cache to the PBX, with a fake PBX, transfers
 * the tests set themselves and a clock they advance by hand. An entry gets in through seed(),
 * which writes the row before the chat starts, or through send() while it runs. A pass then posts
 * the entries, and one that still waits holds back the later ones of its conversation. The tests
 * steer a pass with scripted answers, transfer changes and five-second clock steps, then compare
 * the published state, the stored rows and what reached the PBX. Some tests also feed in arriving
 * messages, which can settle an entry before its own answer does.
 */
#include "chat_controller_fixture.h"

#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/chat/store/collab_store.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

QString messagesPath(const QString &conversationId)
{
    // The path has no "/api" in front, as failWith() takes it; callers of requestsTo() add that
    // prefix themselves.
    return QStringLiteral("/v1/mobile/chat/conversations/%1/messages").arg(conversationId);
}

QStringList textsOf(const QList<OutboxEntry> &outbox)
{
    QStringList texts;
    // An entry without text gives an empty string, so the list keeps one item per entry and stays
    // comparable by position.
    for (const OutboxEntry &queued : outbox)
        texts.append(queued.text.value_or(QString()));
    return texts;
}

class ChatOutboxTest : public ChatControllerTest
{
protected:
    // An entry written to the cache before the chat starts, as a previous run left it.
    void seed(const QString &conversationId, const QString &text,
              QList<OutboxAttachment> attachments = {})
    {
        OutboxEntry queued;
        queued.clientMessageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        queued.conversationId = conversationId;
        queued.text = text;
        queued.attachments = attachments;
        // Each seeded entry is one millisecond younger than the one before: the first gets 1000
        // microseconds, the second 2000. This gives entries a definite order of creation without
        // reading a clock.
        queued.createdAt = ChatTime::fromMicros(++m_seeded * 1000);
        // The row goes straight to the store, past the controller, so nothing is posted until the
        // test starts the chat.
        runSync(store()->saveOutbox(queued));
    }
    // The cache's own reading connection, opened by a read.
    QSqlDatabase cacheConnection()
    {
        runSync(store()->read(QStringLiteral("open")));
        for (const QString &name : QSqlDatabase::connectionNames()) {
            // The false argument keeps Qt from opening a closed connection here, so a caller sees
            // the state the read left.
            if (name.startsWith(u"collab-cache-"))
                return QSqlDatabase::database(name, false);
        }
        // With no match the caller gets an invalid connection, for which isOpen() is false.
        return {};
    }
    // Lets the queued work of the event loop run a few times without waiting for anything.
    void settle()
    {
        // Used before checking that something did not happen: one handled event may queue another,
        // so a single round could end too early. The test clock does not move here.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

private:
    qint64 m_seeded = 0;
};

TEST_F(ChatOutboxTest, AnUploadHoldsBackItsOwnConversationOnly)
{
    // A cannot be posted while t1 runs, and B must wait behind it to keep the order within x. C
    // belongs to y and is free to go.
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::running));
    seed(x, QStringLiteral("A"), {uploadOf(QStringLiteral("t1"))});
    seed(x, QStringLiteral("B"));
    seed(y, QStringLiteral("C"));
    ready();

    ASSERT_TRUE(waitUntil([&] { return textsAt(y) == QStringList{QStringLiteral("C")}; }));
    // The PBX holds C before its entry leaves the outbox, so this needs a wait of its own. Of
    // three seeded entries, two remain.
    ASSERT_TRUE(waitUntil([&] { return state().outbox.size() == 2; }));
    EXPECT_EQ(postsTo(x), 0);
    EXPECT_EQ(textsOf(state().outbox), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // The finished transfer alone must start the next pass; the clock is not advanced.
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::done, std::nullopt,
                              QStringLiteral("node-1")));
    ASSERT_TRUE(waitUntil([&] {
        return textsAt(x) == QStringList{QStringLiteral("A"), QStringLiteral("B")} &&
               state().outbox.isEmpty();
    }));
    const QJsonObject a = chat.messagesOf(x).first();
    // The posted attachment carries the node id that the finished transfer supplied, not the
    // upload id t1.
    EXPECT_EQ(a[QStringLiteral("attachments")][0][QStringLiteral("id")].toString(), u"node-1");
    // Once the message is delivered its transfer is dismissed, and exactly once.
    EXPECT_EQ(transfers()->dismissed, QStringList{QStringLiteral("t1")});
    EXPECT_TRUE(runSync(store()->outbox()).isEmpty());
}

TEST_F(ChatOutboxTest, ServerErrorsAreRetriedEveryFiveSecondsAndFailOnTheThird)
{
    // Three errors match the three attempts allowed, so A uses up all of them and a later post of
    // B is answered normally.
    chat.failWith("POST", messagesPath(x),
                  HttpResponse::error(503, QStringLiteral("CHAT_BUSY"), QStringLiteral("Busy.")),
                  3);
    seed(x, QStringLiteral("A"));
    seed(x, QStringLiteral("B"));
    ready();

    // Round one sees one attempt and one post, and its clock step sets off the second. Round two
    // sees two of each, and its step sets off the third, which is checked after the loop.
    for (qint64 attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(waitUntil([&] {
            return outboxEntry(QStringLiteral("A"))->attempts == attempt;
        })) << attempt;
        EXPECT_FALSE(outboxEntry(QStringLiteral("A"))->failed);
        EXPECT_EQ(postsTo(x), attempt); // B waits behind A
        app.clock.advance(5s);
    }
    ASSERT_TRUE(waitUntil([&] { return outboxEntry(QStringLiteral("A"))->failed; }));
    EXPECT_EQ(outboxEntry(QStringLiteral("A"))->failureCode, u"CHAT_BUSY");
    EXPECT_EQ(outboxEntry(QStringLiteral("A"))->attempts, 3);
    EXPECT_EQ(postsTo(x), 3);
    // The stored row carries the failure too.
    EXPECT_TRUE(runSync(store()->outbox()).first().failed);

    // The third failure starts no timer; B goes with whatever triggers the next pass.
    app.clock.advance(10s);
    settle();
    EXPECT_EQ(postsTo(x), 3);
    // This pass skips the failed A instead of waiting behind it, so B goes out and A stays in the
    // outbox for the user to retry or discard.
    runSync(controller()->outbox().drain());
    EXPECT_EQ(textsAt(x), QStringList{QStringLiteral("B")});
    EXPECT_EQ(textsOf(state().outbox), QStringList{QStringLiteral("A")});
}

TEST_F(ChatOutboxTest, TooManyRequestsCountsLikeAServerError)
{
    chat.failWith("POST", messagesPath(x),
                  HttpResponse::error(429, QStringLiteral("RATE_LIMITED"), QStringLiteral("Slow.")),
                  1);
    ready();
    send(x, QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return outboxEntry(QStringLiteral("A"))->attempts == 1; }));
    // The error code is kept only with a final failure; an attempt that will be repeated leaves it
    // empty.
    EXPECT_EQ(outboxEntry(QStringLiteral("A"))->failureCode, std::nullopt);
    app.clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); }));
    EXPECT_EQ(textsAt(x), QStringList{QStringLiteral("A")});
}

TEST_F(ChatOutboxTest, ARefusalFailsAtOnceAndTheNextEntryGoesInTheSamePass)
{
    chat.failWith("POST", messagesPath(x),
                  HttpResponse::error(422, QStringLiteral("COLLABORATION_MESSAGE_TOO_LONG"),
                                      QStringLiteral("Too long.")),
                  1);
    seed(x, QStringLiteral("A"));
    seed(x, QStringLiteral("B"));
    ready();

    // B arrives without a clock step, so the refusal of A neither ends the pass nor blocks its
    // conversation.
    ASSERT_TRUE(waitUntil([&] { return textsAt(x) == QStringList{QStringLiteral("B")}; }));
    ASSERT_TRUE(waitUntil([&] { return state().outbox.size() == 1; }));
    const OutboxEntry a = state().outbox.first();
    EXPECT_TRUE(a.failed);
    EXPECT_EQ(a.failureCode, u"COLLABORATION_MESSAGE_TOO_LONG");
    // A refusal is final and does not go through the attempt count, so the entry is failed with
    // zero attempts.
    EXPECT_EQ(a.attempts, 0);
    EXPECT_EQ(postsTo(x), 2);
}

TEST_F(ChatOutboxTest, APostWithoutAnswerStopsThePassUntilFiveSecondsLater)
{
    seed(x, QStringLiteral("A"));
    seed(y, QStringLiteral("C"));
    // Sign-in and chat start are separate calls here so that the PBX can go down between them.
    signedIn();
    pbx.down = true; // every connection is cut without an answer
    startChat();

    ASSERT_TRUE(waitUntil([&] { return postsTo(x) >= 1; }));
    // This wait is meant to run out. C is in another conversation, yet it is not tried, because a
    // missing answer stops the whole pass.
    EXPECT_FALSE(waitUntil([&] { return postsTo(y) > 0; }, 300ms));
    const auto a = outboxEntry(QStringLiteral("A"));
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(a->failed);
    // Unlike a 503 or 429, a post without an answer is not counted, so a long outage cannot use up
    // the three attempts.
    EXPECT_EQ(a->attempts, 0);

    pbx.down = false;
    app.clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); }));
    EXPECT_EQ(textsAt(x), QStringList{QStringLiteral("A")});
    EXPECT_EQ(textsAt(y), QStringList{QStringLiteral("C")});
}

TEST_F(ChatOutboxTest, ARejectedSignInEndsThePassWithoutMarkingAnything)
{
    chat.failWith(
        "POST", messagesPath(x),
        HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"), QStringLiteral("No.")));
    seed(x, QStringLiteral("A"));
    seed(y, QStringLiteral("C"));
    ready();

    ASSERT_TRUE(waitUntil([&] { return postsTo(x) == 1; }));
    EXPECT_FALSE(waitUntil([&] { return postsTo(y) > 0; }, 300ms));
    // Five seconds would set off a retry after a server error; after a 401 no such retry may be
    // waiting.
    app.clock.advance(5s);
    settle();
    EXPECT_EQ(postsTo(x), 1);
    EXPECT_EQ(textsOf(state().outbox), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_FALSE(state().outbox.first().failed);
}

TEST_F(ChatOutboxTest, AnAttachmentWithoutItsTransferFailsTheEntry)
{
    ready();
    send(x, QStringLiteral("A"), {uploadOf(QStringLiteral("gone"))});
    // No transfer named "gone" was ever put, so the entry fails on the client with a code of its
    // own and no request is made.
    ASSERT_TRUE(waitUntil([&] { return outboxEntry(QStringLiteral("A"))->failed; }));
    EXPECT_EQ(outboxEntry(QStringLiteral("A"))->failureCode, u"CLIENT_FILE_MISSING");
    EXPECT_EQ(postsTo(x), 0);
}

TEST_F(ChatOutboxTest, AFailedUploadFailsTheEntryAndRetryQueuesItAgain)
{
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::failed,
                              QStringLiteral("FILES_QUOTA_EXCEEDED")));
    ready();
    const QString id = send(x, QStringLiteral("A"), {uploadOf(QStringLiteral("t1"))});
    ASSERT_TRUE(waitUntil([&] { return outboxEntry(QStringLiteral("A"))->failed; }));
    // The entry takes over the failure code of its transfer.
    EXPECT_EQ(outboxEntry(QStringLiteral("A"))->failureCode, u"FILES_QUOTA_EXCEEDED");

    // Retry has two effects: it asks for the upload again and clears the failure, the code and the
    // attempts, so the entry counts as a fresh one.
    runSync(controller()->outbox().retry(id));
    EXPECT_EQ(transfers()->retried, QStringList{QStringLiteral("t1")});
    const OutboxEntry again = *outboxEntry(QStringLiteral("A"));
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.failureCode, std::nullopt);
    EXPECT_EQ(again.attempts, 0);
    settle();
    EXPECT_EQ(postsTo(x), 0); // the upload runs again first

    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::done, std::nullopt,
                              QStringLiteral("node-1")));
    ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); }));
    EXPECT_EQ(textsAt(x), QStringList{QStringLiteral("A")});
}

TEST_F(ChatOutboxTest, ThePbxCopyArrivingBeforeTheAnswerEmptiesTheOutboxOnce)
{
    ready();
    loadList();
    chat.failWith("POST", messagesPath(x), HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    send(x, QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));

    // The held request supplies the body, so the copy made from it carries the entry's own client
    // message id and can be matched to it.
    const HttpRequest held =
        pbx.server().requestsTo(QStringLiteral("/api") + messagesPath(x)).last();
    const QJsonObject copy = chat.receive(x, held.json().toObject());
    runSync(controller()->messageArrived(pbxMessage(copy), true));
    EXPECT_TRUE(state().outbox.isEmpty());
    EXPECT_TRUE(runSync(store()->outbox()).isEmpty());
    EXPECT_EQ(state().byId(x)->lastSeq, copy[QStringLiteral("seq")].toInteger());
    // The user's own message raises the sequence but does not count as unread.
    EXPECT_EQ(state().byId(x)->unread, 0);

    const ChatState before = state();
    const qsizetype published = deltas.size();
    ASSERT_EQ(pbx.server().releaseHeld(HttpResponse::json(copy)), 1);
    // The late answer still publishes one change, which gives the test something to wait for; the
    // state before and after it must be equal.
    ASSERT_TRUE(waitUntil([&] { return deltas.size() == published + 1; }));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(chat.messagesOf(x).size(), 1);
    EXPECT_TRUE(listener->heard.isEmpty()); // the user's own message
}

TEST_F(ChatOutboxTest, OnlyAThreadReplyKeepsAlsoInConversation)
{
    ready();
    const QJsonObject root = chat.addMessage(x, anna, QStringLiteral("root"));
    const QString rootId = root[QStringLiteral("id")].toString();
    struct Case
    {
        std::optional<QString> threadRootId;
        bool alsoInConversation;
        bool kept;
    };
    // The flag survives only together with a thread root: root and true keep it, root and false do
    // not, and true without a root is dropped.
    const Case cases[] = {
        {rootId, true, true}, {rootId, false, false}, {std::nullopt, true, false}};
    int n = 0;
    for (const Case &c : cases) {
        // The entry waits for an upload, so the stored row can be read before it is posted.
        const QString upload = QStringLiteral("upload-%1").arg(++n);
        // Each case has its own upload id, since a transfer finished in an earlier case would let
        // the entry go at once.
        transfers()->put(transfer(upload, FileTransferStatus::running));
        OutgoingContent content;
        content.text = QStringLiteral("reply");
        content.threadRootId = c.threadRootId;
        content.alsoInConversation = c.alsoInConversation;
        runSync(controller()->outbox().send(x, {uploadOf(upload)}, content));
        ASSERT_EQ(runSync(store()->outbox()).size(), 1) << n;
        EXPECT_EQ(runSync(store()->outbox()).first().alsoInConversation, c.kept) << n;

        transfers()->put(
            transfer(upload, FileTransferStatus::done, std::nullopt, QStringLiteral("node")));
        ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); })) << n;
        const HttpRequest posted =
            pbx.server().requestsTo(QStringLiteral("/api") + messagesPath(x)).last();
        // The key must be left out of the request altogether, not sent as false.
        EXPECT_EQ(posted.jsonKeys().contains(QStringLiteral("alsoInConversation")), c.kept) << n;
        EXPECT_EQ(posted.json()[QStringLiteral("threadRootId")].toString(),
                  c.threadRootId.value_or(QString()))
            << n;
    }
}

TEST_F(ChatOutboxTest, SomeoneElsesThreadReplyMovesOnlyTheSequence)
{
    ready();
    loadList();
    const QJsonObject root = chat.addMessage(x, anna, QStringLiteral("root"));
    runSync(controller()->messageArrived(pbxMessage(root), true));
    ASSERT_EQ(listener->heard.size(), 1);
    ASSERT_TRUE(listener->heard.first().second.has_value());
    EXPECT_EQ(listener->heard.first().second->id, x);
    // The baseline after the root message: one unread and "root" as preview. The reply below may
    // change the sequence and the update time, but neither of these two.
    const Conversation before = *state().byId(x);
    EXPECT_EQ(before.unread, 1);
    EXPECT_EQ(before.lastMessage->preview, u"root");

    const QJsonObject reply =
        chat.addMessage(x, anna, QStringLiteral("reply"), root[QStringLiteral("id")].toString());
    runSync(controller()->messageArrived(pbxMessage(reply), true));
    const Conversation after = *state().byId(x);
    EXPECT_EQ(after.lastSeq, reply[QStringLiteral("seq")].toInteger());
    EXPECT_EQ(after.updatedAt, pbxMessage(reply).createdAt);
    EXPECT_EQ(after.lastMessage, before.lastMessage);
    EXPECT_EQ(after.unread, 1);
    EXPECT_EQ(listener->heard.size(), 1);
    // The reply is still published, so an open thread can show it although the listener was not
    // called.
    EXPECT_TRUE(std::holds_alternative<MessageChanged>(deltas.last()));
}

TEST_F(ChatOutboxTest, AMessageOfAnUnlistedConversationIsStoredPublishedAndHeard)
{
    ready();
    loadList();
    const QString z =
        chat.addConversation(QStringLiteral("group"), {anna, ben}, QStringLiteral("Team"));
    const QString gone = chat.addConversation(QStringLiteral("group"), {anna});
    // Both conversations were added after the list was loaded, so the controller has to ask for
    // them. For this one the request fails.
    chat.failWith("GET", QStringLiteral("/v1/mobile/chat/conversations/") + gone,
                  HttpResponse::error(500, QStringLiteral("SERVER"), QStringLiteral("Down.")));

    runSync(controller()->messageArrived(
        pbxMessage(chat.addMessage(z, anna, QStringLiteral("hello"))), true));
    ASSERT_EQ(listener->heard.size(), 1);
    ASSERT_TRUE(listener->heard.last().second.has_value());
    EXPECT_EQ(listener->heard.last().second->title, u"Team");
    EXPECT_TRUE(state().byId(z).has_value());

    const Message lost = pbxMessage(chat.addMessage(gone, anna, QStringLiteral("still here")));
    runSync(controller()->messageArrived(lost, true));
    ASSERT_EQ(listener->heard.size(), 2);
    // Without its conversation the message is still announced, with an empty second value, and it
    // is published and stored all the same.
    EXPECT_FALSE(listener->heard.last().second.has_value());
    EXPECT_EQ(std::get<MessageChanged>(deltas.last()).message, lost);
    EXPECT_EQ(runSync(store()->messages(gone, 10, std::nullopt)), QList<Message>{lost});
}

TEST_F(ChatOutboxTest, DiscardCancelsOnlyUnfinishedUploads)
{
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::running));
    ready();
    // The second attachment already has its node id, so there is nothing left to cancel for t2.
    const QString id = send(
        x, QStringLiteral("A"),
        {uploadOf(QStringLiteral("t1")), uploadOf(QStringLiteral("t2"), QStringLiteral("node-2"))});
    runSync(controller()->outbox().discard(id));
    EXPECT_EQ(transfers()->cancelled, QStringList{QStringLiteral("t1")});
    EXPECT_TRUE(state().outbox.isEmpty());
    EXPECT_TRUE(runSync(store()->outbox()).isEmpty());
    // An upload that finishes after the discard must not bring the entry back or cause a post.
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::done, std::nullopt,
                              QStringLiteral("node-1")));
    settle();
    EXPECT_EQ(postsTo(x), 0);
}

TEST_F(ChatOutboxTest, AnEntryDiscardedDuringItsPostDoesNotComeBackFromTheCache)
{
    ready();
    chat.failWith("POST", messagesPath(x), HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    const QString id = send(x, QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    runSync(controller()->outbox().discard(id));
    // A 503 normally counts an attempt and saves the entry again. Here the row is already gone,
    // and that save must not recreate it; the clock step would expose a leftover retry.
    pbx.server().releaseHeld(
        HttpResponse::error(503, QStringLiteral("CHAT_BUSY"), QStringLiteral("Busy.")));
    app.clock.advance(5s);
    settle();
    EXPECT_TRUE(state().outbox.isEmpty());
    EXPECT_TRUE(runSync(store()->outbox()).isEmpty());
}

TEST_F(ChatOutboxTest, SendWhileTheCacheIsFullThrowsAndChangesNothing)
{
    ready();
    loadList();
    transfers()->put(transfer(QStringLiteral("waiting"), FileTransferStatus::running));
    // An entry held by a running upload gives the outbox something to lose, so the check for an
    // unchanged state covers more than an empty list.
    send(x, QStringLiteral("queued before"), {uploadOf(QStringLiteral("waiting"))});
    QSqlDatabase db = cacheConnection();
    ASSERT_TRUE(db.isOpen());
    QSqlQuery pages(db);
    ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
    const qint64 count = pages.value(0).toLongLong();
    // Ends the statement, so that its read does not stay open on the cache connection during the
    // send.
    pages.finish();
    // With the limit at the present page count the file cannot grow, and the 200000 characters
    // sent below need new pages.
    app.cachePageLimit->store(count);
    const ChatState before = state();

    OutgoingContent content;
    content.text = QString(200000, u'x');
    try {
        runSync(controller()->outbox().send(x, {}, content));
        FAIL() << "the send was stored";
    } catch (const OutboxNotSavedException &error) {
        const QString text = QString::fromStdString(error.what());
        EXPECT_TRUE(text.startsWith(u"OutboxNotSavedException: ")) << qPrintable(text);
        EXPECT_TRUE(text.contains(u"full")) << qPrintable(text);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(runSync(store()->outbox()).size(), 1);
}

TEST_F(ChatOutboxTest, TheOutboxIsRestoredAndSentWhenTheListDoesNotRead)
{
    seed(x, QStringLiteral("A"));
    runSync(store()->write(QStringLiteral("chat.lastSeq"), QStringLiteral("41")));
    QSqlQuery drop(cacheConnection());
    // Without its table the conversation list cannot be read at start, while the outbox row and
    // the stored sequence are still there.
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE conversations")));
    drop.finish();
    ready();

    ASSERT_TRUE(waitUntil([&] { return textsAt(x) == QStringList{QStringLiteral("A")}; }));
    ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); }));
    // The stored sequence is restored too, so a failed read of the list does not reset it.
    EXPECT_EQ(controller()->appliedSeq(), 41);
}

} // namespace
