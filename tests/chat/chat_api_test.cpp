/*
 * Checks ChatApi on the wire: what its calls send, how replies become records, and how failures
 * reach the caller as an ApiException. The calls go through a real ApiClient over TLS to a
 * FakePbx, where FakePbxChat keeps the people, conversations, messages and event feed that the
 * replies are made from. Tests look at the recorded request, the returned record or both, and use
 * failWith to put a chosen reply in place of the normal one. The fake keeps its state within a
 * test, so the order of calls matters, above all for sequence numbers.
 */
#include "features/chat/chat_api.h"
#include "features/chat/chat_pages.h"
#include "features/chat/collaboration_status.h"
#include "features/chat/search_records.h"
#include "features/chat/sync/chat_event.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"

#include "support/api_error_of.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Registered with the fake as a session and handed out by the token supplier, so requests are
// accepted; the request table also looks for it in the authorization header.
const QString token = QStringLiteral("chat-token");

QJsonObject statusJson()
{
    return QJsonDocument::fromJson(R"({"chatEnabled":true,"filesEnabled":true,
        "notice":{"version":2},"limits":{"maxMessageBytes":4000,"maxFileBytes":100,
        "remoteMaxFileBytes":20,"maxGroupMembers":50,"chunkBytes":8}})")
        .object();
}

QMap<QString, QString> queryOf(const HttpRequest &request)
{
    // A map makes the comparison independent of the order of the parameters, and decoding turns an
    // encoded time back into plain text. Were a key sent twice, the later value would replace the
    // earlier.
    QMap<QString, QString> query;
    for (const auto &[key, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
        query.insert(key, value);
    return query;
}

// The chat API over a real ApiClient, pinned to CA A, against the fake PBX on loopback TLS.
class ChatApiWire : public ::testing::Test
{
protected:
    // The order sets what several tests count on: the two conversations become feed events 1 and 2
    // and the message event 3, and since the message comes last, the direct conversation is the
    // most recently updated one.
    ChatApiWire()
    {
        pbx.sessions.insert(token, QStringLiteral("dev-1"));
        chat.status = statusJson();
        anna = chat.addPerson(QStringLiteral("Anna Kowalska"), QStringLiteral("102"));
        piotr = chat.addPerson(QStringLiteral("Piotr Nowak"), QStringLiteral("103"));
        direct = chat.addConversation(QStringLiteral("direct"), {anna});
        group =
            chat.addConversation(QStringLiteral("group"), {anna, piotr}, QStringLiteral("Team"));
        const QString self = chat.me.value("id").toString();
        first = chat.addMessage(direct, self, QStringLiteral("hello")).value("id").toString();
    }

    // Makes a client whose token supplier yields the session token at once. The timeouts are a
    // parameter for the test that waits on a silent server.
    std::shared_ptr<ApiClient> client(ApiTimeouts timeouts = {})
    {
        return std::make_shared<ApiClient>(
            pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()),
            []() -> QCoro::Task<std::optional<QString>> { co_return token; }, ApiClientCallbacks{},
            timeouts);
    }
    const HttpRequest &lastRequest() { return pbx.server().requests().last(); }

    // Member order matters: the chat and the client both need the PBX in their initialisers, so it
    // must be built first and is destroyed last.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    ChatApi api{client()};
    QString anna;
    QString piotr;
    QString direct;
    QString group;
    QString first; // the user's own message in the direct conversation
};

} // namespace

// Every call as it leaves: method, path with its ids, query, and body keys in their order; keys
// that depend on an argument are absent without it.
TEST_F(ChatApiWire, EveryCallSendsItsRequest)
{
    struct Case
    {
        const char *name;
        std::function<void()> call;
        QByteArray method;
        QString path; // below /api/v1/mobile
        QMap<QString, QString> query;
        std::optional<QStringList> bodyKeys; // none: no body at all
    };
    const QString c = QStringLiteral("/chat/conversations/") + direct;
    const QString m = c + QStringLiteral("/messages/") + first;
    const auto voice = VoiceNote{900, {1, 2}};
    // The cases share one fake and run from top to bottom. Those that destroy something come late:
    // the message is deleted after the edits, reactions and forwards that need it, and the user
    // leaves the group last.
    const Case cases[] = {
        {"conversations",
         [&] { runSync(api.conversations()); },
         "GET",
         "/chat/conversations",
         {},
         std::nullopt},
        {"conversations after a cursor",
         [&] { runSync(api.conversations(QStringLiteral("1"))); },
         "GET",
         "/chat/conversations",
         {{"cursor", "1"}},
         std::nullopt},
        {"conversation", [&] { runSync(api.conversation(direct)); }, "GET", c, {}, std::nullopt},
        {"update nothing",
         [&] { runSync(api.updateConversation(group, std::nullopt, std::nullopt, std::nullopt)); },
         "PATCH",
         "/chat/conversations/" + group,
         {},
         QStringList{}},
        {"update everything",
         [&] {
             // With three optional arguments given, three keys are sent; the case above passes
             // none of them and expects no keys.
             runSync(
                 api.updateConversation(group, QStringLiteral("New"), NotifyLevel::mentions, 2));
         },
         "PATCH",
         "/chat/conversations/" + group,
         {},
         QStringList{"title", "notifyLevel", "expectedVersion"}},
        {"members",
         [&] { runSync(api.members(group)); },
         "GET",
         "/chat/conversations/" + group + "/members",
         {},
         std::nullopt},
        {"add member",
         [&] { runSync(api.addMember(group, piotr)); },
         "PUT",
         "/chat/conversations/" + group + "/members/" + piotr,
         {},
         std::nullopt},
        {"remove member",
         [&] { runSync(api.removeMember(group, piotr)); },
         "DELETE",
         "/chat/conversations/" + group + "/members/" + piotr,
         {},
         std::nullopt},
        {"newest messages",
         [&] { runSync(api.messages(direct, 50)); },
         "GET",
         c + "/messages",
         {{"limit", "50"}},
         std::nullopt},
        {"messages before and around",
         [&] { runSync(api.messages(direct, 40, 9, 5)); },
         "GET",
         c + "/messages",
         {{"limit", "40"}, {"beforeSeq", "9"}, {"aroundSeq", "5"}},
         std::nullopt},
        {"send a text",
         [&] {
             // The flag for showing the message in the conversation is true, but without a thread
             // root it is not sent. The empty attachment list and the missing voice note are left
             // out as well.
             runSync(api.sendMessage(
                 {direct, "k1", QStringLiteral("hi"), {}, std::nullopt, true, std::nullopt}));
         },
         "POST",
         c + "/messages",
         {},
         QStringList{"clientMessageId", "text"}},
        {"send a thread reply",
         [&] {
             runSync(
                 api.sendMessage({direct, "k2", std::nullopt, {"n1", "n2"}, first, true, voice}));
         },
         "POST",
         c + "/messages",
         {},
         QStringList{"clientMessageId", "attachmentNodeIds", "threadRootId", "alsoInConversation",
                     "voice"}},
        {"thread reply not also in the conversation",
         [&] {
             // A false flag is expressed by leaving its key out, not by sending false.
             runSync(api.sendMessage({direct, "k3", "x", {}, first, false, std::nullopt}));
         },
         "POST",
         c + "/messages",
         {},
         QStringList{"clientMessageId", "text", "threadRootId"}},
        {"edit",
         [&] { runSync(api.editMessage(direct, first, 1, QStringLiteral("hello!"))); },
         "PATCH",
         m,
         {},
         QStringList{"text", "expectedVersion"}},
        {"react",
         [&] { runSync(api.react(direct, first, ReactionKind::thanks, true)); },
         "PUT",
         m + "/reactions/thanks",
         {},
         std::nullopt},
        {"unreact",
         [&] { runSync(api.react(direct, first, ReactionKind::thanks, false)); },
         "DELETE",
         m + "/reactions/thanks",
         {},
         std::nullopt},
        {"mark read",
         [&] { runSync(api.markRead(direct, 1)); },
         "POST",
         c + "/read",
         {},
         QStringList{"uptoSeq"}},
        {"search everything",
         [&] { runSync(api.search({QStringLiteral("hel")})); },
         "GET",
         "/chat/search",
         {{"q", "hel"}},
         std::nullopt},
        {"search files with every filter",
         [&] {
             // The time given as 14:00 at +02:00 must go out in UTC with milliseconds,
             // 12:00:00.000Z. A search with the query alone sends no kind.
             runSync(api.search({"hel", SearchScope::files, anna, direct,
                                 ChatTime::parse(u"2024-05-01T14:00:00+02:00"), "c2"}));
         },
         "GET",
         "/chat/search",
         {{"q", "hel"},
          {"kind", "files"},
          {"actorId", anna},
          {"conversationId", direct},
          {"from", "2024-05-01T12:00:00.000Z"},
          {"cursor", "c2"}},
         std::nullopt},
        {"people", [&] { runSync(api.people()); }, "GET", "/chat/people", {}, std::nullopt},
        {"people matching",
         [&] { runSync(api.people(QStringLiteral("an"))); },
         "GET",
         "/chat/people",
         {{"query", "an"}},
         std::nullopt},
        {"sync",
         [&] { runSync(api.sync(3, 200)); },
         "GET",
         "/chat/sync",
         {{"after", "3"}, {"limit", "200"}},
         std::nullopt},
        {"status", [&] { runSync(api.status()); }, "GET", "/collaboration", {}, std::nullopt},
        {"typing",
         [&] { runSync(api.typing(direct, std::nullopt)); },
         "POST",
         c + "/typing",
         {},
         QStringList{}},
        {"typing in a thread",
         [&] { runSync(api.typing(direct, first)); },
         "POST",
         c + "/typing",
         {},
         QStringList{"threadRootId"}},
        {"thread",
         [&] { runSync(api.thread(direct, first)); },
         "GET",
         m + "/thread",
         {{"limit", "50"}},
         std::nullopt},
        {"older thread replies",
         [&] { runSync(api.thread(direct, first, 120)); },
         "GET",
         m + "/thread",
         {{"limit", "50"}, {"beforeSeq", "120"}},
         std::nullopt},
        {"mentions",
         [&] { runSync(api.mentions()); },
         "GET",
         "/chat/mentions",
         {{"limit", "30"}},
         std::nullopt},
        {"read all mentions",
         [&] { runSync(api.readMentions()); },
         "POST",
         "/chat/mentions/read",
         {},
         QStringList{}},
        {"read some mentions",
         [&] { runSync(api.readMentions(QStringList{first})); },
         "POST",
         "/chat/mentions/read",
         {},
         QStringList{"messageIds"}},
        {"register push",
         [&] { runSync(api.registerPush("h", "k")); },
         "PUT",
         "/chat/push",
         {},
         QStringList{"handle", "key"}},
        {"open direct",
         [&] { runSync(api.createConversation(ConversationKind::direct, {piotr}, std::nullopt)); },
         "POST",
         "/chat/conversations",
         {},
         QStringList{"kind", "memberActorIds"}},
        {"create group",
         [&] {
             // A group brings a title, which stands between the kind and the members; the direct
             // case before it has none and leaves the key out.
             runSync(api.createConversation(ConversationKind::group, {anna, piotr}, "G"));
         },
         "POST",
         "/chat/conversations",
         {},
         QStringList{"kind", "title", "memberActorIds"}},
        {"forward",
         [&] {
             runSync(api.forward({"f1", std::nullopt, direct, first, {group}}));
         },
         "POST",
         "/chat/forward",
         {},
         QStringList{"source", "targets", "clientMessageId"}},
        {"forward with a comment",
         [&] {
             runSync(api.forward({"f2", "look", direct, first, {group}}));
         },
         "POST",
         "/chat/forward",
         {},
         QStringList{"source", "targets", "comment", "clientMessageId"}},
        {"delete",
         [&] { runSync(api.deleteMessage(direct, first)); },
         "DELETE",
         m,
         {},
         std::nullopt},
        {"leave",
         [&] { runSync(api.leave(group)); },
         "POST",
         "/chat/conversations/" + group + "/leave",
         {},
         std::nullopt},
    };
    for (const Case &wire : cases) {
        SCOPED_TRACE(wire.name);
        // Counting from here shows that a call makes exactly one request; a hidden retry or second
        // lookup would fail the case.
        const qsizetype before = pbx.server().requests().size();
        // Stops the whole run at the first call that throws, since later cases build on the state
        // left by earlier ones.
        ASSERT_NO_THROW(wire.call());
        ASSERT_EQ(pbx.server().requests().size(), before + 1);
        const HttpRequest &request = lastRequest();
        EXPECT_EQ(request.method, wire.method);
        EXPECT_EQ(request.path, "/api/v1/mobile" + wire.path);
        EXPECT_EQ(queryOf(request), wire.query);
        EXPECT_EQ(request.header("authorization"), QByteArray("Bearer ").append(token.toLatin1()));
        // An empty key list and no list are different claims: with a list the body's keys are
        // compared in their order, without one the body must have no bytes at all.
        if (wire.bodyKeys) {
            EXPECT_EQ(request.jsonKeys(), *wire.bodyKeys) << request.body.constData();
        } else {
            EXPECT_TRUE(request.body.isEmpty()) << request.body.constData();
        }
    }
}

// Whole bodies are compared as bytes, so nesting, key order, number format and the absence of
// spaces are part of the check.
TEST_F(ChatApiWire, BodiesCarryTheirValues)
{
    // Unlike the cases in the table above, this message has text, attachment, thread root and
    // voice together, which shows where they stand relative to each other.
    runSync(api.sendMessage({direct, "k9", "hi", {"n1"}, first, true, VoiceNote{900, {1, 2}}}));
    EXPECT_EQ(lastRequest().body,
              QByteArray(R"({"clientMessageId":"k9","text":"hi","attachmentNodeIds":["n1"],)") +
                  R"("threadRootId":")" + first.toLatin1() +
                  R"(","alsoInConversation":true,"voice":{"durationMs":900,"waveform":[1,2]}})");

    runSync(api.forward({"f1", "look", direct, first, {group}}));
    EXPECT_EQ(lastRequest().body, QByteArray(R"({"source":{"conversationId":")") +
                                      direct.toLatin1() + R"(","messageId":")" + first.toLatin1() +
                                      R"("},"targets":[")" + group.toLatin1() +
                                      R"("],"comment":"look","clientMessageId":"f1"})");

    runSync(api.createConversation(ConversationKind::group, {anna}, QStringLiteral("G")));
    EXPECT_EQ(lastRequest().body, QByteArray(R"({"kind":"group","title":"G","memberActorIds":[")") +
                                      anna.toLatin1() + R"("]})");
    // NotifyLevel::none is a real value and is sent as none, while nullopt means not given and
    // sends no key, as the missing title and version show.
    runSync(api.updateConversation(group, std::nullopt, NotifyLevel::none, std::nullopt));
    EXPECT_EQ(lastRequest().body, QByteArray(R"({"notifyLevel":"none"})"));
}

TEST_F(ChatApiWire, RepliesAreReadIntoRecords)
{
    const ConversationPage page = runSync(api.conversations());
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items.at(0).id, direct); // newest update first
    EXPECT_EQ(page.items.at(0).peer->id, anna);
    EXPECT_EQ(page.items.at(0).lastMessage->preview, QStringLiteral("hello"));
    EXPECT_EQ(page.nextCursor, std::nullopt);

    // The group has no messages yet, so its first one gets 1: message numbers run within a
    // conversation, separately from the feed's numbers. A mention is written into the text with
    // the person's id and comes back as a person.
    const Message sent = runSync(api.sendMessage({group, "k1", "hi <@" + anna + ">"}));
    EXPECT_EQ(sent.seq, 1);
    EXPECT_EQ(sent.clientMessageId, QStringLiteral("k1"));
    EXPECT_EQ(sent.mentions.first().id, anna);

    const MessagePage messages = runSync(api.messages(group, 50));
    // Equality of whole records shows that sending and listing read a message the same way.
    EXPECT_EQ(messages.items, QList<Message>{sent});
    EXPECT_FALSE(messages.hasMore);

    const Message reacted = runSync(api.react(group, sent.id, ReactionKind::agree, true));
    EXPECT_EQ(reacted.reaction(ReactionKind::agree), (Reaction{ReactionKind::agree, 1, true}));

    const auto readAt = runSync(api.markRead(direct, 1));
    ASSERT_TRUE(readAt);
    EXPECT_EQ(runSync(api.conversation(direct)).readAt, readAt);

    const QList<ConversationMember> members = runSync(api.members(group));
    // Three, though two were named when the group was made: the user is a member too.
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members.at(0).role, MemberRole::owner);
    EXPECT_EQ(members.at(2).displayName, QStringLiteral("Piotr Nowak"));

    const QList<Person> people = runSync(api.people(QStringLiteral("kowal")));
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people.first().presence, TeamPresence::available);
    EXPECT_EQ(people.first().subscriberNumber, QStringLiteral("102"));

    const CollaborationStatus status = runSync(api.status());
    EXPECT_TRUE(status.chatEnabled);
    EXPECT_EQ(status.notice.version, 2);

    // One of the two targets does not exist. That does not fail the call: results come back in the
    // order of the targets, the first with its message and comment, the second marked as not sent.
    const QList<ForwardResult> results =
        runSync(api.forward({"f1", "look", direct, first, {group, "missing"}}));
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results.at(0).sent);
    EXPECT_EQ(results.at(0).message->forwardedFrom->authorName, pbx.subscriber.displayName);
    EXPECT_EQ(results.at(0).comment->text, QStringLiteral("look"));
    EXPECT_FALSE(results.at(1).sent);
    EXPECT_EQ(results.at(1).message, std::nullopt);

    const Conversation created =
        runSync(api.createConversation(ConversationKind::direct, {piotr}, std::nullopt));
    EXPECT_EQ(created.peer->id, piotr);
    EXPECT_EQ(runSync(api.createConversation(ConversationKind::direct, {piotr}, std::nullopt)).id,
              created.id);
}

TEST_F(ChatApiWire, ThreadsMentionsAndSearch)
{
    // Both messages have the user's message as their root, and just the second one mentions the
    // user, hence two replies but one mention.
    chat.addMessage(direct, anna, QStringLiteral("reply one"), first);
    chat.addMessage(direct, anna, "<@" + chat.me.value("id").toString() + "> look", first);
    const ThreadPage thread = runSync(api.thread(direct, first));
    EXPECT_EQ(thread.root.id, first);
    EXPECT_EQ(thread.root.thread->replyCount, 2);
    EXPECT_EQ(thread.items.size(), 2);
    EXPECT_FALSE(thread.hasMore);

    const MentionPage mentions = runSync(api.mentions());
    ASSERT_EQ(mentions.items.size(), 1);
    EXPECT_EQ(mentions.unread, 1);
    EXPECT_EQ(mentions.items.first().conversation.id, direct);
    EXPECT_FALSE(mentions.items.first().read);
    // Without ids the call marks the mentions as read and returns how many are left unread. The
    // item stays in the list.
    EXPECT_EQ(runSync(api.readMentions()), 0);
    EXPECT_TRUE(runSync(api.mentions()).items.first().read);

    // Letter case is ignored. Of the three texts just "reply one" matches, and the range 0 to 5
    // covers the word reply at its start.
    const SearchPage hits = runSync(api.search({QStringLiteral("REPLY")}));
    ASSERT_EQ(hits.items.size(), 1);
    EXPECT_EQ(hits.items.first().snippet, QStringLiteral("reply one"));
    EXPECT_EQ(hits.items.first().highlights, (QList<HitRange>{{0, 5}}));
}

TEST_F(ChatApiWire, TheSameClientMessageIdIsStoredOnce)
{
    const qint64 head = chat.headSeq();
    const Message once = runSync(api.sendMessage({direct, "same", "hi"}));
    // The repeat gets the stored message back: two messages in the conversation, the fixture's and
    // this one, and a feed longer by one event.
    const Message again = runSync(api.sendMessage({direct, "same", "hi"}));
    EXPECT_EQ(again, once);
    EXPECT_EQ(chat.messagesOf(direct).size(), 2);
    EXPECT_EQ(chat.headSeq(), head + 1);
}

TEST_F(ChatApiWire, SyncPagesFromTheFeedAndResetsBelowThePoint)
{
    // Two people, two conversations and one message so far.
    const ChatSyncPage all = runSync(api.sync(0, 200));
    // Adding people makes no feed event, so the count is two conversations and a message.
    ASSERT_EQ(all.items.size(), 3);
    EXPECT_EQ(all.items.at(0).type, ChatEventType::conversationCreated);
    EXPECT_EQ(all.items.at(2).type, ChatEventType::messageCreated);
    EXPECT_EQ(all.items.at(2).message->text, QStringLiteral("hello"));
    EXPECT_EQ(all.lastSeq, 3);

    runSync(api.markRead(direct, 1));
    // Asks for at most one event after number 1. The last number is then that of the page, 2, and
    // not the head of the feed, so the next request can go on from it.
    const ChatSyncPage next = runSync(api.sync(1, 1));
    ASSERT_EQ(next.items.size(), 1);
    EXPECT_EQ(next.items.first().seq, 2);
    EXPECT_EQ(next.lastSeq, 2);
    const ChatSyncPage read = runSync(api.sync(3, 200));
    EXPECT_EQ(read.items.first().type, ChatEventType::readUpdated);
    EXPECT_EQ(read.items.first().readUpTo, 1);
    EXPECT_EQ(read.items.first().actorId, chat.me.value("id").toString());

    // A client that stopped at 1 lies below the reset point 3. It gets no events, but the head of
    // the feed, 4, and the sign that a reset is required.
    chat.resetBelow = 3;
    const ChatSyncPage reset = runSync(api.sync(1, 200));
    EXPECT_TRUE(reset.resetRequired);
    EXPECT_TRUE(reset.items.isEmpty());
    EXPECT_EQ(reset.lastSeq, 4);
}

TEST_F(ChatApiWire, IdsTravelAsOneEncodedSegment)
{
    // Unencoded, the slashes and dots would lead to a different path and the question mark would
    // begin a query. The 404 shows that the request arrived and found nothing.
    const auto error = apiErrorOf([&] { runSync(api.conversation("a/../b?c%d")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 404);
    // One segment below "conversations": the slash, question mark and percent stay encoded.
    EXPECT_EQ(lastRequest().path,
              QStringLiteral("/api/v1/mobile/chat/conversations/a%2F..%2Fb%3Fc%25d"));
    EXPECT_TRUE(lastRequest().query.isEmpty());

    const qsizetype sent = pbx.server().requests().size();
    // A dot segment has a meaning of its own in a URL path and percent-encoding does not take it
    // away, so such ids are refused before anything is sent, as the unchanged request count shows.
    // The message id is checked like the conversation id.
    for (const char *id : {"", ".", ".."}) {
        EXPECT_THROW(runSync(api.conversation(QString::fromLatin1(id))), ApiException) << id;
        EXPECT_THROW(runSync(api.react(direct, QString::fromLatin1(id), ReactionKind::done, true)),
                     ApiException)
            << id;
    }
    EXPECT_EQ(pbx.server().requests().size(), sent);
}

TEST_F(ChatApiWire, ListRepliesComeInEitherForm)
{
    const QList<ConversationMember> bare = runSync(api.members(group));
    const QList<Person> barePeople = runSync(api.people());
    // From here the fake puts the lists inside an object instead of sending them bare; the records
    // read must be the same.
    chat.wrapLists = true;
    EXPECT_EQ(runSync(api.members(group)), bare);
    EXPECT_EQ(runSync(api.people()), barePeople);
}

TEST_F(ChatApiWire, MalformedRepliesAreInvalidResponses)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        // Matched against the path without its /api part; a star stands for one id.
        QString pattern;
        QByteArray body;
        std::function<void()> call;
    };
    // The replies are valid JSON of the wrong shape: a list where an object belongs, a result with
    // text in place of an error object, a required field left out, or a seq of 1e30, which no
    // 64-bit integer can hold.
    const Case cases[] = {
        {"conversations as a bare array", "GET", "/v1/mobile/chat/conversations", "[]",
         [&] { runSync(api.conversations()); }},
        {"forward error as text", "POST", "/v1/mobile/chat/forward",
         R"({"results":[{"conversationId":"c","error":"COLLABORATION_FORBIDDEN"}]})",
         [&] {
             runSync(api.forward({"f", std::nullopt, direct, first, {group}}));
         }},
        {"forward without results", "POST", "/v1/mobile/chat/forward", R"({})",
         [&] {
             runSync(api.forward({"f", std::nullopt, direct, first, {group}}));
         }},
        {"mention without mentionedAt", "GET", "/v1/mobile/chat/mentions",
         R"({"items":[{"message":)" + compactJson(chat.messagesOf(direct).first()) +
             R"(,"conversation":{"id":"c"}}]})",
         [&] { runSync(api.mentions()); }},
        {"members neither list nor object", "GET", "/v1/mobile/chat/conversations/*/members",
         R"("members")", [&] { runSync(api.members(group)); }},
        {"message page with a broken item", "GET", "/v1/mobile/chat/conversations/*/messages",
         R"({"items":[{"id":"m"}]})", [&] { runSync(api.messages(direct, 50)); }},
        {"status without limits", "GET", "/v1/mobile/collaboration", R"({"notice":{"version":1}})",
         [&] { runSync(api.status()); }},
        {"sync page with a seq out of range", "GET", "/v1/mobile/chat/sync",
         R"({"items":[{"seq":1e30}]})", [&] { runSync(api.sync(0, 200)); }},
        {"unread mentions not in an object", "POST", "/v1/mobile/chat/mentions/read", "[]",
         [&] { runSync(api.readMentions()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The broken reply is served once, so the case after it meets the normal fake again.
        chat.failWith(c.method, c.pattern, HttpResponse::json(200, c.body), 1);
        const auto error = apiErrorOf(c.call);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("API_RESPONSE_INVALID"));
        EXPECT_EQ(error->statusCode(), 200);
    }

    // Replies without their defaults read as the defaults.
    chat.failWith("GET", "/v1/mobile/chat/conversations/*/messages",
                  HttpResponse::json(200, R"({"items":[]})"), 1);
    // A page without the two flags reads as having no more messages in either direction; the empty
    // object further on counts as no unread mentions.
    const MessagePage page = runSync(api.messages(direct, 50));
    EXPECT_FALSE(page.hasMore);
    EXPECT_FALSE(page.hasNewer);
    chat.failWith("POST", "/v1/mobile/chat/mentions/read", HttpResponse::json(200, "{}"), 1);
    EXPECT_EQ(runSync(api.readMentions()), 0);
}

TEST_F(ChatApiWire, MarkReadReadsItsReplyLeniently)
{
    // A bare array is an error for other calls. Here the read time is optional: a wrong type, an
    // unreadable time or an empty body gives no value instead of an exception.
    for (const QByteArray &body :
         {QByteArray("[]"), QByteArray(R"({"readAt":"later"})"), QByteArray(R"({"readAt":5})"),
          QByteArray(""), QByteArray("{}")}) {
        chat.failWith("POST", "/v1/mobile/chat/conversations/*/read", HttpResponse::json(200, body),
                      1);
        EXPECT_EQ(runSync(api.markRead(direct, 1)), std::nullopt) << body.constData();
    }
    chat.failWith("POST", "/v1/mobile/chat/conversations/*/read",
                  HttpResponse::json(200, R"({"readAt":"2024-05-01T12:00:00.000001Z"})"), 1);
    // 1714564800 seconds is noon UTC on that day, and the final 1 is the microsecond, which
    // milliseconds would have lost.
    EXPECT_EQ(runSync(api.markRead(direct, 1)), ChatTime::fromMicros(1714564800000001));
}

TEST_F(ChatApiWire, FailuresOfThePbxPassUnchanged)
{
    chat.failWith("PATCH", "/v1/mobile/chat/conversations/*",
                  HttpResponse::error(409, "COLLABORATION_CONFLICT", "Stale."), 1);
    // Status, code and text of the PBX must arrive as sent, so that the caller can tell a version
    // conflict from other failures.
    auto error = apiErrorOf([&] { runSync(api.updateConversation(group, "x", {}, 0)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 409);
    EXPECT_EQ(error->code(), QStringLiteral("COLLABORATION_CONFLICT"));
    EXPECT_EQ(error->message(), QStringLiteral("Stale."));

    // The fake's own refusals are the same.
    const QString annas = chat.addMessage(direct, anna, "hi").value("id").toString();
    // Anna wrote this message, so the fake itself refuses the edit, whereas the reaction below is
    // to the user's own and is allowed.
    error = apiErrorOf([&] { runSync(api.editMessage(direct, annas, 1, "mine?")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("COLLABORATION_FORBIDDEN"));
    error = apiErrorOf([&] { runSync(api.react(direct, first, ReactionKind::seen, true)); });
    EXPECT_FALSE(error);

    chat.status.reset();
    error = apiErrorOf([&] { runSync(api.status()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 404);

    // Every time: Qt sends a GET once more when the connection is cut before an answer.
    chat.failWith("GET", "/v1/mobile/chat/sync", HttpResponse::ofMode(HttpResponse::Mode::close));
    // A cut connection brings no HTTP status, so the error carries 0.
    error = apiErrorOf([&] { runSync(api.sync(0, 200)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 0);

    // Comes last because without a session the fake refuses the calls of this client.
    pbx.sessions.clear();
    error = apiErrorOf([&] { runSync(api.conversations()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
}

TEST_F(ChatApiWire, ASilentPbxEndsInATimeout)
{
    // Short limits let the unanswered call fail quickly; the client of the fixture keeps the
    // default ones.
    const ChatApi impatient(client({1s, 300ms}));
    chat.failWith("POST", "/v1/mobile/chat/conversations/*/typing",
                  HttpResponse::ofMode(HttpResponse::Mode::silent), 1);
    const auto error = apiErrorOf([&] { runSync(impatient.typing(direct, std::nullopt)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 0);
}

TEST_F(ChatApiWire, OnlyThePinnedAuthorityIsTrusted)
{
    // The fake's certificate comes from CA A, as the fixture's client shows, so pinning CA B must
    // break the connection although address and token are right.
    const ChatApi wrongPin(std::make_shared<ApiClient>(
        pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caB.pem()),
        []() -> QCoro::Task<std::optional<QString>> { co_return token; }));
    const auto error = apiErrorOf([&] { runSync(wrongPin.conversations()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("API_CERTIFICATE_REJECTED"));
}
