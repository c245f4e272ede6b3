/*
 * Runs the chat controller's operations one at a time and checks their effect in the controller's
 * state, the cached store, the requests the PBX received and the published deltas. Most tests call
 * ready() and then loadList(), because they dereference state().byId(x), which needs the
 * conversation to be listed. runSync blocks until an operation has finished, so the checks after
 * it see its result. Where a test wants two things to overlap, it keeps the pending operation and
 * waits for it later.
 */
#include "chat_controller_fixture.h"

#include "features/chat/chat_pages.h"
#include "features/chat/store/collab_store.h"
#include "platform/api/api_exception.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QUuid>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Keeps the order of the list, so first() and last() of the result test the sorting.
QStringList idsOf(const QList<Conversation> &conversations)
{
    QStringList ids;
    for (const Conversation &conversation : conversations)
        ids.append(conversation.id);
    return ids;
}

ChatTime at(const char *iso)
{
    // The parse result is dereferenced unchecked, so pass only well-formed ISO times.
    return *ChatTime::parse(QString::fromLatin1(iso));
}

int goneCount(const QList<ChatDelta> &deltas)
{
    return int(std::count_if(deltas.begin(), deltas.end(), [](const ChatDelta &delta) {
        return std::holds_alternative<ConversationGone>(delta);
    }));
}

// The list runs from the newest updatedAt to the oldest. The two added conversations are dated far
// to either side of the seeded ones, so with x and y between them the four ids must start with
// "fresh" and end with "old".
TEST_F(ChatControllerTest, AnUpsertLandsAtItsSortedPlace)
{
    ready();
    loadList();
    Conversation old = *state().byId(x);
    old.id = QStringLiteral("old");
    old.updatedAt = at("2001-01-01T00:00:00Z");
    Conversation fresh = old;
    fresh.id = QStringLiteral("fresh");
    fresh.updatedAt = at("2099-01-01T00:00:00Z");
    runSync(controller()->upsert(old));
    runSync(controller()->upsert(fresh));
    const QStringList ids = idsOf(state().conversations);
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids.first(), u"fresh");
    EXPECT_EQ(ids.last(), u"old");
    // The cache has to return the same order as the state, not the order of insertion.
    EXPECT_EQ(idsOf(runSync(store()->conversations())).last(), u"old");
}

// Two seeded conversations and four groups make six, or three pages of two. The first load leaves
// the cursor at "2", two more reach six entries and no cursor.
TEST_F(ChatControllerTest, TheFirstPageReplacesAListOfThreePages)
{
    chat.conversationPageSize = 2;
    for (int i = 0; i < 4; ++i)
        chat.addConversation(QStringLiteral("group"), {anna}, QStringLiteral("G%1").arg(i));
    ready();
    loadList();
    EXPECT_EQ(state().nextCursor, u"2");
    runSync(controller()->loadMoreConversations());
    runSync(controller()->loadMoreConversations());
    EXPECT_EQ(state().conversations.size(), 6);
    EXPECT_EQ(state().nextCursor, std::nullopt);

    // A refresh replaces the list instead of merging into it: six entries shrink to two and the
    // cursor returns to "2", so paging starts over from the first page.
    runSync(controller()->refreshConversations());
    EXPECT_EQ(state().conversations.size(), 2);
    EXPECT_EQ(state().nextCursor, u"2");
}

// An unanswered request always takes the link offline, but it sets failed only when no list was
// loaded before. With a list on screen, that list stays and loaded remains true.
TEST_F(ChatControllerTest, AListRequestWithoutAnswerFailsOnlyAColdStart)
{
    struct Case
    {
        bool loadedBefore;
        bool failed;
    };
    // Both cases run in one fixture, so each ends with a sign-out and the next signs in again
    // through ready().
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        ChatControllerTest::TearDown();
        pbx.down = false;
        ready();
        if (c.loadedBefore)
            loadList();
        pbx.down = true;
        runSync(controller()->refreshConversations());
        EXPECT_EQ(state().failed, c.failed) << c.loadedBefore;
        EXPECT_EQ(state().link, ChatLink::offline) << c.loadedBefore;
        EXPECT_EQ(state().loaded, c.loadedBefore);
        pbx.down = false;
        app.signOut();
    }
}

// No list is loaded at first, so going offline counts as a failure. Coming back live does not lift
// it; only a successful load does. Once a list is there, going offline leaves failed false.
TEST_F(ChatControllerTest, TheLinkChangesTheStateOnceAndNeverClearsTheFailure)
{
    ready();
    QSignalSpy changes(controller(), &ChatController::stateChanged);
    controller()->setLink(ChatLink::offline);
    controller()->setLink(ChatLink::offline);
    // The second call repeats the link already set and must not emit stateChanged again.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(state().failed);
    controller()->setLink(ChatLink::live);
    EXPECT_EQ(state().link, ChatLink::live);
    EXPECT_TRUE(state().failed);
    loadList();
    EXPECT_FALSE(state().failed);
    controller()->setLink(ChatLink::offline);
    EXPECT_FALSE(state().failed);
}

TEST_F(ChatControllerTest, MarkReadClearsTheBadgeFirstAndNeverGoesBack)
{
    ready();
    loadList();
    const QString readPath = QStringLiteral("/api/v1/mobile/chat/conversations/%1/read").arg(x);
    struct Case
    {
        qint64 lastReadSeq;
        qint64 unread;
        qint64 seq;
        bool posted;
        qint64 lastReadAfter;
    };
    // Row one has nothing unread and seq 3 lies below 5, so nothing is sent. Row two has unread
    // messages, so 3 is posted, yet the local position stays at the higher 5. Row three moves
    // forward from 2 to 4 and is posted.
    const Case cases[] = {
        {5, 0, 3, false, 5},
        {5, 3, 3, true, 5},
        {2, 0, 4, true, 4},
    };
    for (const Case &c : cases) {
        ConversationChanges changes;
        changes.lastReadSeq = c.lastReadSeq;
        changes.unread = c.unread;
        // The upsert overwrites the read position and badge left by the previous row, which gives
        // each row its own starting point.
        runSync(controller()->upsert(state().byId(x)->copyWith(changes)));
        // The PBX keeps its requests across rows, so only the difference counts.
        const qsizetype before = pbx.server().requestsTo(readPath).size();
        runSync(controller()->markRead(x, c.seq));
        const auto posts = pbx.server().requestsTo(readPath);
        EXPECT_EQ(posts.size() - before, c.posted ? 1 : 0) << c.seq;
        if (c.posted) {
            EXPECT_EQ(posts.last().json()[QStringLiteral("uptoSeq")].toInteger(), c.seq);
            EXPECT_TRUE(state().byId(x)->readAt.has_value());
        }
        EXPECT_EQ(state().byId(x)->lastReadSeq, c.lastReadAfter);
        EXPECT_EQ(state().byId(x)->unread, 0);
    }

    // With the PBX down the post cannot succeed, but the badge is still cleared and the position
    // still moves from 4 to 9: the local change does not depend on the answer.
    ConversationChanges unread;
    unread.unread = 2;
    runSync(controller()->upsert(state().byId(x)->copyWith(unread)));
    pbx.down = true;
    runSync(controller()->markRead(x, 9));
    EXPECT_EQ(state().byId(x)->unread, 0);
    EXPECT_EQ(state().byId(x)->lastReadSeq, 9);
}

// With one conversation per page, the list holds one entry and the next page holds the other.
TEST_F(ChatControllerTest, LoadingMoreRunsOnceAndReplacesARepeatedConversation)
{
    chat.conversationPageSize = 1;
    ready();
    loadList();
    const QString first = state().conversations.first().id;
    const QString second = first == x ? y : x;
    // Puts the second conversation in the list before its page is loaded, so that page brings one
    // already present. It must replace the entry: two in the end, not three.
    runSync(controller()->upsert(Conversation::fromJson(chat.conversationJson(second))));
    const QString listPath = QStringLiteral("/api/v1/mobile/chat/conversations");
    const qsizetype before = pbx.server().requestsTo(listPath).size();

    // Both calls are made before either is waited for, so they can overlap. Together they may cost
    // only one request, and the second must still finish.
    auto loading = controller()->loadMoreConversations();
    auto again = controller()->loadMoreConversations();
    runSync(std::move(again));
    runSync(std::move(loading));
    EXPECT_EQ(pbx.server().requestsTo(listPath).size() - before, 1);
    EXPECT_EQ(state().conversations.size(), 2);
    EXPECT_FALSE(state().loadingMore);
    EXPECT_EQ(state().nextCursor, std::nullopt);
}

// Leaving x must remove its queued messages from both the state and the store, and leave those of
// y alone.
TEST_F(ChatControllerTest, LeavingDropsThePendingEntriesAndPublishesOneGone)
{
    ready();
    loadList();
    // The transfer is still running and the attachments have no node, so "one" and "other" wait in
    // the outbox. "two" has no attachment but stays queued after "one", which gives the three
    // entries asserted below.
    transfers()->put(transfer(QStringLiteral("t1"), FileTransferStatus::running));
    send(x, QStringLiteral("one"), {uploadOf(QStringLiteral("t1"))});
    send(x, QStringLiteral("two"));
    send(y, QStringLiteral("other"), {uploadOf(QStringLiteral("t1"))});
    ASSERT_EQ(state().outbox.size(), 3);

    runSync(controller()->leave(x));
    EXPECT_FALSE(state().byId(x).has_value());
    ASSERT_EQ(state().outbox.size(), 1);
    EXPECT_EQ(state().outbox.first().conversationId, y);
    EXPECT_EQ(runSync(store()->outbox()).size(), 1);
    EXPECT_FALSE(idsOf(runSync(store()->conversations())).contains(x));
    // Two entries are dropped, yet the conversation is reported gone once, and that delta is the
    // last one published.
    EXPECT_EQ(goneCount(deltas), 1);
    EXPECT_EQ(conversationIdOf(deltas.last()), x);
}

// The preview follows a message only if it is the one the list shows. Each update still publishes
// exactly one delta, whether the preview changes or not, so open views can follow it.
TEST_F(ChatControllerTest, OnlyAnEditOfTheListedLastMessageChangesThePreview)
{
    ready();
    loadList();
    const Message older = pbxMessage(chat.addMessage(x, anna, QStringLiteral("older")));
    const Message last = pbxMessage(chat.addMessage(x, anna, QStringLiteral("last")));
    runSync(controller()->messageArrived(older));
    runSync(controller()->messageArrived(last));
    ASSERT_EQ(state().byId(x)->lastMessage->preview, u"last");

    // Takes the message by value, so older and last stay unedited for the later cases. The edit
    // time borrows createdAt because only its presence matters here.
    const auto edited = [](Message message, const QString &text) {
        message.text = text;
        message.editedAt = message.createdAt;
        return message;
    };
    Message reacted = last;
    reacted.reactions.append(Reaction{ReactionKind::agree, 1, false});
    struct Case
    {
        const char *name;
        Message message;
        QString preview;
    };
    const Case cases[] = {
        {"an older message", edited(older, QStringLiteral("older, edited")), "last"},
        {"a reaction on the last", reacted, "last"},
        {"the last message", edited(last, QStringLiteral("last, edited")), "last, edited"},
    };
    for (const Case &c : cases) {
        const qsizetype published = deltas.size();
        runSync(controller()->messageUpdated(c.message));
        EXPECT_EQ(state().byId(x)->lastMessage->preview, c.preview) << c.name;
        EXPECT_EQ(deltas.size(), published + 1) << c.name;
    }

    // A thread-only reply carries the last seq, but the list never shows it.
    const Message reply = pbxMessage(chat.addMessage(x, anna, QStringLiteral("reply"), last.id));
    runSync(controller()->messageArrived(reply));
    runSync(controller()->messageUpdated(edited(reply, QStringLiteral("reply, edited"))));
    EXPECT_EQ(state().byId(x)->lastMessage->preview, u"last, edited");
}

// Follows one sent message through edit, reaction and deletion, with the list preview checked
// after the send, the edit and the deletion.
TEST_F(ChatControllerTest, DeletingTheLastMessageLeavesADeletedPreview)
{
    ready();
    loadList();
    send(x, QStringLiteral("mine"));
    // An empty outbox means the message was delivered; only then can it be read back from the PBX
    // with its server-side fields.
    ASSERT_TRUE(waitUntil([&] { return state().outbox.isEmpty(); }));
    const Message mine = pbxMessage(chat.messagesOf(x).last());
    EXPECT_EQ(state().byId(x)->lastMessage->preview, u"mine");

    const Message edited = runSync(controller()->editMessage(mine, QStringLiteral("mine, edited")));
    EXPECT_EQ(edited.text, u"mine, edited");
    EXPECT_EQ(state().byId(x)->lastMessage->preview, u"mine, edited");
    runSync(controller()->toggleReaction(edited, ReactionKind::thanks));
    EXPECT_TRUE(pbxMessage(chat.messagesOf(x).last()).reaction(ReactionKind::thanks)->mine);

    runSync(controller()->deleteMessage(edited));
    // A deleted preview loses its text, attachments and voice mark but keeps the author's name, so
    // the list can still say whose message it was.
    const LastMessage preview = *state().byId(x)->lastMessage;
    EXPECT_TRUE(preview.deleted);
    EXPECT_EQ(preview.preview, QString());
    EXPECT_EQ(preview.attachments, std::nullopt);
    EXPECT_FALSE(preview.voice);
    EXPECT_EQ(preview.authorName, mine.author.displayName);
}

// The PBX holds the rename's answer until the user has signed out and then releases it as a
// success. The late answer must reach neither the state nor the cache, which keeps both
// conversations under their old titles.
TEST_F(ChatControllerTest, AnswersAfterSignOutChangeNothing)
{
    ready();
    loadList();
    const Conversation listed = *state().byId(x);
    // failWith takes the path without the "/api" prefix that requestsTo needs. The last argument
    // limits the rule to one request.
    chat.failWith("PATCH", QStringLiteral("/v1/mobile/chat/conversations/") + x,
                  HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    auto renaming = controller()->rename(x, QStringLiteral("Renamed"), listed.version);
    // Without this wait the sign-out could come before the request, and no late answer would be
    // tested.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    app.signOut();
    QJsonObject renamed = chat.conversationJson(x);
    renamed.insert(QStringLiteral("title"), QStringLiteral("Renamed"));
    pbx.server().releaseHeld(HttpResponse::json(renamed));
    runSync(std::move(renaming));
    EXPECT_TRUE(state().conversations.isEmpty());
    EXPECT_EQ(runSync(store()->conversations()).size(), 2);
    for (const Conversation &cached : runSync(store()->conversations()))
        EXPECT_NE(cached.title, u"Renamed");
}

// A forward with a comment adds two messages of the user's own to y. They must update the list and
// the cache without counting as unread or reaching the notification listener.
TEST_F(ChatControllerTest, ForwardedCopiesAndCommentsArriveWithoutTheLiveMark)
{
    ready();
    loadList();
    const Message original = pbxMessage(chat.addMessage(x, anna, QStringLiteral("pass it on")));
    // The second target is not a seeded conversation. Results come back one per target in the
    // order given, and its failure does not stop the delivery to y.
    const QList<ForwardResult> results = runSync(controller()->forward(
        original, QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("look"),
        {y, QStringLiteral("00000000-0000-4000-8000-000000000000")}));
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results.first().sent);
    EXPECT_FALSE(results.last().sent);
    EXPECT_FALSE(results.last().message.has_value());

    const Conversation target = *state().byId(y);
    // y had no messages, so the copy and the comment bring lastSeq to 2. The preview shows the
    // comment, which therefore comes after the copy.
    EXPECT_EQ(target.lastSeq, 2);
    EXPECT_EQ(target.lastMessage->preview, u"look");
    EXPECT_EQ(target.unread, 0); // the user's own copies
    EXPECT_EQ(runSync(store()->messages(y, 10, std::nullopt)).size(), 2);
    EXPECT_TRUE(listener->heard.isEmpty());
}

TEST_F(ChatControllerTest, OpenDirectAndCreateGroupPutTheConversationInTheList)
{
    ready();
    loadList();
    const QString cara = chat.addPerson(QStringLiteral("Cara"), QStringLiteral("104"));
    const Conversation direct = runSync(controller()->openDirect(cara));
    EXPECT_EQ(direct.kind, ConversationKind::direct);
    EXPECT_EQ(state().byId(direct.id), direct);
    const QString createPath = QStringLiteral("/api/v1/mobile/chat/conversations");
    auto created = pbx.server().requestsTo(createPath);
    // Listing and creating share one path, so the GET from loadList() has to be taken out before
    // counting.
    created.removeIf([](const HttpRequest &r) { return r.method != "POST"; });
    ASSERT_EQ(created.size(), 1);
    // The exact key list also proves that a direct conversation is sent without a title.
    EXPECT_EQ(created.last().jsonKeys(),
              (QStringList{QStringLiteral("kind"), QStringLiteral("memberActorIds")}));
    EXPECT_EQ(created.last().json()[QStringLiteral("kind")].toString(), u"direct");

    const Conversation group =
        runSync(controller()->createGroup(QStringLiteral("Team"), {anna, cara}));
    EXPECT_EQ(group.kind, ConversationKind::group);
    EXPECT_EQ(group.title, u"Team");
    EXPECT_EQ(state().conversations.first().id, group.id);
    EXPECT_TRUE(idsOf(runSync(store()->conversations())).contains(group.id));

    // Applies to the next POST only; the earlier creations have already been answered.
    chat.failWith(
        "POST", QStringLiteral("/v1/mobile/chat/conversations"),
        HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"), QStringLiteral("No.")),
        1);
    const ChatState before = state();
    try {
        runSync(controller()->createGroup(QStringLiteral("Nope"), {anna}));
        FAIL() << "the group was created";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code(), u"COLLABORATION_FORBIDDEN");
    }
    // The whole state is compared, so a refused group may leave neither an entry nor a failure
    // flag behind.
    EXPECT_EQ(state(), before);
}

// ready() is not called, so nobody is signed in and there is no client. Operations whose result
// the caller needs, and leave(), throw; refreshing and marking as read return quietly. None of
// them may send a request.
TEST_F(ChatControllerTest, WithoutAClientTheOperationsFailWithoutARequest)
{
    const qsizetype before = pbx.server().requests().size();
    EXPECT_THROW(runSync(controller()->openDirect(anna)), std::runtime_error);
    EXPECT_THROW(runSync(controller()->leave(x)), std::runtime_error);
    try {
        runSync(controller()->createGroup(QStringLiteral("G"), {anna}));
    } catch (const ApiException &) {
        FAIL() << "an API failure without a client";
    } catch (const std::exception &) {
    }
    runSync(controller()->refreshConversations());
    runSync(controller()->markRead(x, 1));
    EXPECT_EQ(pbx.server().requests().size(), before);
    // Having no client is not a failed load, unlike the cold start where the PBX gives no answer.
    EXPECT_FALSE(state().failed);
}

// Only the two conversations at NotifyLevel::all count, 2 + 1 = 3; the 5 and the 7 are left out.
// The state is built by hand, so no sign-in is needed.
TEST_F(ChatControllerTest, UnreadCountsOnlyConversationsNotifiedForEverything)
{
    ChatState chatState;
    // The first element names std::pair to fix the type of the list, which lets the others be
    // plain braces.
    for (const auto &[level, unread] : {std::pair{NotifyLevel::all, 2},
                                        {NotifyLevel::mentions, 5},
                                        {NotifyLevel::none, 7},
                                        {NotifyLevel::all, 1}}) {
        Conversation conversation;
        conversation.notifyLevel = level;
        conversation.unread = unread;
        chatState.conversations.append(conversation);
    }
    EXPECT_EQ(chatState.unread(), 3);
}

} // namespace
