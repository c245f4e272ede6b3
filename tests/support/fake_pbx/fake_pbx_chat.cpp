/*
 * Imitates the chat part of a PBX's REST API in memory, for tests that drive a client against it
 * over HTTP. Each request passes one shared gate (outage switch, scripted faults, session check)
 * before its handler reads or changes the conversations. Tests reach the same state through direct
 * calls, and their posts go through postMessage just as HTTP posts do. Most changes are also
 * appended to a numbered event feed, which the sync route pages out and an optional callback sees
 * at once. Messages are stored without reactions, which are merged in whenever a message is
 * rendered. The user's own actor must exist before the routes are installed, because some handlers
 * copy its id.
 */
#include "support/fake_pbx/fake_pbx_chat.h"

#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace {

// Kept with the "/api" prefix. installRoutes strips those four characters with mid(4), because its
// route helper adds the prefix back.
const QString chatBase = QStringLiteral("/api/v1/mobile/chat");
// Serves both as the set of kinds react accepts and as the order in which renderMessage lists
// them, so output doesn't depend on who reacted first.
const QStringList reactionKinds = {"agree", "done", "thanks", "seen", "question"};

// Dropping the braces gives 36 characters of lowercase hex and dashes. The mention pattern in
// postMessage relies on exactly this form, so another id format would stop mentions from being
// recognised.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// UTC with milliseconds has a fixed width, so comparing two of these strings as text also compares
// them in time. The conversation list sorts on that.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The path's segments below "/api", percent-decoded: {"v1", "mobile", "chat", ...}.
QStringList segmentsOf(const HttpRequest &request)
{
    QStringList segments;
    // "/api/v1/mobile/chat/conversations/X" splits into "", "api", "v1", and so on; mid(2) drops
    // the first two, which leaves X at index 4. Splitting comes before decoding so that an encoded
    // slash stays inside its segment.
    for (const QString &raw : request.path.split(u'/').mid(2))
        segments.append(QUrl::fromPercentEncoding(raw.toLatin1()));
    return segments;
}

QString queryValue(const HttpRequest &request, const QString &key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

// A missing, empty or malformed value gives no number, so callers handle all three with one
// value_or default or by skipping the filter.
std::optional<qint64> queryNumber(const HttpRequest &request, const QString &key)
{
    bool ok = false;
    const qint64 value = queryValue(request, key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// One answer covers an unknown conversation, a conversation the user isn't in, and an unknown
// message or person. A client can't tell these cases apart.
HttpResponse notFound()
{
    return HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                               QStringLiteral("No such conversation or message."));
}

HttpResponse conflict()
{
    return HttpResponse::error(409, QStringLiteral("COLLABORATION_CONFLICT"),
                               QStringLiteral("The version is no longer current."));
}

// Works for messages and feed events alike, since both keep their number under "seq". The two
// number series are independent: messages count per conversation, events across the whole feed. A
// missing number reads as 0.
qint64 seqOf(const QJsonObject &message)
{
    return message.value(QStringLiteral("seq")).toInteger();
}

// A thread reply stays out of the main timeline unless it was posted with alsoInConversation.
// Unread counts, the last-message preview and messagesPage all use this test and so agree on what
// the timeline holds.
bool visibleInConversation(const QJsonObject &message)
{
    return !message.contains(QStringLiteral("threadRootId")) ||
           message.value(QStringLiteral("alsoInConversation")).toBool();
}

} // namespace

FakePbxChat::FakePbxChat(FakePbx &pbx)
    : m_pbx(pbx)
{
    // The subscriber is read once, here. Later changes to pbx.subscriber don't reach this actor,
    // so a test that wants another name must set it before constructing the chat or change `me`
    // itself.
    me = QJsonObject{{QStringLiteral("id"), newId()},
                     {QStringLiteral("displayName"), pbx.subscriber.displayName},
                     {QStringLiteral("numberLabel"), pbx.subscriber.id},
                     {QStringLiteral("kind"), QStringLiteral("person")},
                     {QStringLiteral("state"), QStringLiteral("active")}};
    // Must follow the assignment of `me`: installRoutes copies its id into handlers, which would
    // otherwise act for an empty id.
    installRoutes();
}

FakePbxChat::~FakePbxChat()
{
    // The handlers hold a pointer to this object and were registered with it as their owner, so
    // they have to leave the server before it is gone. The FakePbx must therefore outlive this
    // object.
    m_pbx.server().dropRoutesOf(this);
}

// Only the directory entry changes. Memberships stay, messages already stored keep the author as
// copied when they were posted, and no event is recorded. An unknown id changes nothing.
void FakePbxChat::depart(const QString &personId)
{
    for (qsizetype i = 0; i < people.size(); ++i) {
        QJsonObject person = people[i].toObject();
        if (person.value(QStringLiteral("id")).toString() != personId)
            continue;
        person.insert(QStringLiteral("state"), QStringLiteral("departed"));
        // toObject() gave a copy, so the edit takes effect only once it is written back into the
        // array.
        people[i] = person;
    }
}

// The returned id is what addConversation, addMessage and the member routes expect. The label
// doubles as the subscriber number.
QString FakePbxChat::addPerson(const QString &displayName, const QString &numberLabel,
                               const QString &presence)
{
    const QString id = newId();
    people.append(QJsonObject{{QStringLiteral("id"), id},
                              {QStringLiteral("displayName"), displayName},
                              {QStringLiteral("numberLabel"), numberLabel},
                              {QStringLiteral("kind"), QStringLiteral("person")},
                              {QStringLiteral("state"), QStringLiteral("active")},
                              {QStringLiteral("presence"), presence},
                              {QStringLiteral("subscriberNumber"), numberLabel}});
    return id;
}

// Builds a ready-made value for `status`, which is what the collaboration route serves. The small
// limits let tests reach them with little data: a file of 1000 bytes takes ten chunks of 100. The
// handlers below only advertise these limits and don't enforce them.
QJsonObject FakePbxChat::chatOnStatus() const
{
    return QJsonObject{
        {QStringLiteral("chatEnabled"), true},
        {QStringLiteral("actor"), me},
        {QStringLiteral("notice"), QJsonObject{{QStringLiteral("version"), 1}}},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("maxMessageBytes"), 4000},
                                               {QStringLiteral("maxFileBytes"), 1000},
                                               {QStringLiteral("remoteMaxFileBytes"), 1000},
                                               {QStringLiteral("maxGroupMembers"), 10},
                                               {QStringLiteral("chunkBytes"), 100}}}};
}

// Gives an empty object when nobody matches, and callers test for that with isEmpty(). It searches
// `people` alone, so the user's own id isn't found unless a test has added it there.
QJsonObject FakePbxChat::personById(const QString &id) const
{
    for (const QJsonValue &person : people) {
        if (person.toObject().value(QStringLiteral("id")).toString() == id)
            return person.toObject();
    }
    return {};
}

QJsonObject FakePbxChat::actorJson(const QString &id) const
{
    if (id == me.value(QStringLiteral("id")).toString())
        return me;
    // Messages and member lists carry an actor, not a directory entry, so the fields that belong
    // to the directory are taken off the copy. For an unknown id the object is empty and stays
    // empty, which postMessage uses to skip mentions of nobody.
    QJsonObject actor = personById(id);
    for (const char *personOnly : {"presence", "subscriberNumber", "departmentName"})
        actor.remove(QLatin1String(personOnly));
    return actor;
}

QJsonObject FakePbxChat::memberJson(const Conversation &conversation, const QString &id) const
{
    QJsonObject member = actorJson(id);
    // Only the creator gets a stored role, from addConversation; everyone without one is reported
    // as "member".
    member.insert(QStringLiteral("role"), conversation.roles.value(id, QStringLiteral("member")));
    return member;
}

// Treats a conversation the user has left like one that doesn't exist. All conversation routes
// look up through here, so leaving cuts off access although the data stays in the map.
FakePbxChat::Conversation *FakePbxChat::find(const QString &id)
{
    auto it = m_conversations.find(id);
    const QString self = me.value(QStringLiteral("id")).toString();
    return it == m_conversations.end() || !it->memberIds.contains(self) ? nullptr : &*it;
}

const FakePbxChat::Conversation *FakePbxChat::find(const QString &id) const
{
    // The cast lets both overloads share one membership rule. It is acceptable because the other
    // overload only looks things up and changes no conversation.
    return const_cast<FakePbxChat *>(this)->find(id);
}

// The pointer leads into the message list itself, so edits through it are stored. Appending to
// that list may move its elements, so use the pointer before any postMessage into the same
// conversation. Deleted messages are still found.
QJsonObject *FakePbxChat::findMessage(Conversation &conversation, const QString &messageId)
{
    for (QJsonObject &message : conversation.messages) {
        if (message.value(QStringLiteral("id")).toString() == messageId)
            return &message;
    }
    return nullptr;
}

// Creates the conversation with the user as owner, and is shared by tests and the POST route.
// Member ids aren't checked here; createConversation checks them before calling.
QString FakePbxChat::addConversation(const QString &kind, const QStringList &otherMemberIds,
                                     const std::optional<QString> &title)
{
    Conversation conversation;
    conversation.id = newId();
    conversation.kind = kind;
    conversation.title = title;
    // The user goes first, so in a direct conversation the peer is at index 1. conversationJson
    // and the search for an existing direct conversation both read that position.
    conversation.memberIds =
        QStringList{me.value(QStringLiteral("id")).toString()} + otherMemberIds;
    conversation.roles.insert(conversation.memberIds.first(), QStringLiteral("owner"));
    conversation.updatedAt = now();
    // Has to happen before record, since conversationJson looks the conversation up by id and
    // would otherwise render an empty one into the event.
    m_conversations.insert(conversation.id, conversation);
    m_order.append(conversation.id);
    record(QStringLiteral("conversation.created"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("conversation"), conversationJson(conversation.id)}});
    return conversation.id;
}

// Posts as any actor, which is how a test makes a colleague write. The conversation id must come
// from addConversation: operator[] would add a blank entry for an unknown one. The fresh client id
// keeps two equal texts from being taken for a repeat.
QJsonObject FakePbxChat::addMessage(const QString &conversationId, const QString &authorId,
                                    const QString &text, const std::optional<QString> &threadRootId)
{
    QJsonObject body{{QStringLiteral("clientMessageId"), newId()}, {QStringLiteral("text"), text}};
    if (threadRootId)
        body.insert(QStringLiteral("threadRootId"), *threadRootId);
    return postMessage(m_conversations[conversationId], authorId, body);
}

// Posts a client-style body as the user without going through HTTP, with the same repeat check,
// mentions and event as the POST route. The id must be that of an existing conversation.
QJsonObject FakePbxChat::receive(const QString &conversationId, const QJsonObject &body)
{
    return postMessage(m_conversations[conversationId], me.value(QStringLiteral("id")).toString(),
                       body);
}

void FakePbxChat::recordSettingsChanged()
{
    record(QStringLiteral("settings.updated"), {});
}

// Builds the conversation as the user sees it, computing unread count and last message from the
// stored messages on every call. It doesn't check membership; callers that need that use find
// first.
QJsonObject FakePbxChat::conversationJson(const QString &id) const
{
    // On a const map operator[] returns a copy, and the reference keeps that copy alive to the end
    // of the function. That is why the pointer `last` below may point into its messages.
    const Conversation &c = m_conversations[id];
    const QString self = me.value(QStringLiteral("id")).toString();
    QJsonObject json{{QStringLiteral("id"), c.id}, {QStringLiteral("kind"), c.kind}};
    if (c.title)
        json.insert(QStringLiteral("title"), *c.title);
    if (c.kind == u"direct" && c.memberIds.size() > 1)
        json.insert(QStringLiteral("peer"), actorJson(c.memberIds.at(1)));
    qint64 unread = 0;
    const QJsonObject *last = nullptr;
    // With lastReadSeq 1 and messages 1 (own), 2 (other), 3 (other, thread only) and 4 (other),
    // messages 2 and 4 count, so unread is 2. The user's own messages don't count.
    for (const QJsonObject &message : c.messages) {
        if (!visibleInConversation(message))
            continue;
        last = &message;
        if (seqOf(message) > c.lastReadSeq &&
            message.value(QStringLiteral("author"))[QStringLiteral("id")].toString() != self)
            ++unread;
    }
    json.insert(QStringLiteral("members"), c.memberIds.size());
    json.insert(QStringLiteral("unread"), unread);
    json.insert(QStringLiteral("notifyLevel"), c.notifyLevel);
    if (last) {
        // A deleted or voice-only message has no text. Qt leaves out a key whose value is
        // undefined, so such a preview is missing rather than empty, and `deleted` tells the first
        // case apart.
        json.insert(
            QStringLiteral("lastMessage"),
            QJsonObject{{QStringLiteral("authorName"),
                         (*last)[QStringLiteral("author")][QStringLiteral("displayName")]},
                        {QStringLiteral("preview"), (*last)[QStringLiteral("text")]},
                        {QStringLiteral("createdAt"), (*last)[QStringLiteral("createdAt")]},
                        {QStringLiteral("deleted"), last->contains(QStringLiteral("deletedAt"))}});
    }
    // Takes the last stored message even if it is a hidden thread reply, so lastSeq can be higher
    // than the number of the message shown as lastMessage.
    json.insert(QStringLiteral("lastSeq"), c.messages.isEmpty() ? 0 : seqOf(c.messages.last()));
    json.insert(QStringLiteral("lastReadSeq"), c.lastReadSeq);
    if (c.readAt)
        json.insert(QStringLiteral("readAt"), *c.readAt);
    json.insert(QStringLiteral("role"), c.roles.value(self, QStringLiteral("member")));
    json.insert(QStringLiteral("updatedAt"), c.updatedAt);
    json.insert(QStringLiteral("version"), c.version);
    return json;
}

// Returns everything stored, thread replies and deleted messages included, in posting order.
// messagesPage is the filtered and paged counterpart.
QList<QJsonObject> FakePbxChat::messagesOf(const QString &conversationId) const
{
    QList<QJsonObject> rendered;
    for (const QJsonObject &message : m_conversations[conversationId].messages)
        rendered.append(renderMessage(message));
    return rendered;
}

// Merges reactions into a copy and leaves the stored message alone. Every message that goes out
// should pass through here, or it would lack its `reactions` array.
QJsonObject FakePbxChat::renderMessage(const QJsonObject &stored) const
{
    QJsonObject message = stored;
    QJsonArray reactions;
    const auto byKind = m_reactions.value(stored.value(QStringLiteral("id")).toString());
    for (const QString &kind : reactionKinds) {
        const QStringList actors = byKind.value(kind);
        // Withdrawing the last reaction leaves an empty list behind in m_reactions, and such kinds
        // must not appear with a count of 0.
        if (actors.isEmpty())
            continue;
        reactions.append(QJsonObject{
            {QStringLiteral("kind"), kind},
            {QStringLiteral("count"), actors.size()},
            {QStringLiteral("mine"), actors.contains(me.value(QStringLiteral("id")).toString())}});
    }
    message.insert(QStringLiteral("reactions"), reactions);
    return message;
}

// Cuts the full conversation down to what mentions and search hits need. Optional keys such as
// title and peer are copied only when present.
QJsonObject FakePbxChat::conversationRef(const Conversation &conversation) const
{
    const QJsonObject full = conversationJson(conversation.id);
    QJsonObject ref;
    for (const char *key : {"id", "kind", "title", "peer", "notifyLevel"}) {
        if (full.contains(QLatin1String(key)))
            ref.insert(QLatin1String(key), full.value(QLatin1String(key)));
    }
    return ref;
}

// The one way a message enters a conversation, used by tests, the POST route and forwarding. It
// checks for a repeat, builds the message, notes mentions, updates the thread root, and then
// stores and announces it.
QJsonObject FakePbxChat::postMessage(Conversation &conversation, const QString &authorId,
                                     const QJsonObject &body)
{
    const QString clientId = body.value(QStringLiteral("clientMessageId")).toString();
    // A client that retries after losing the answer gets the stored message back, with no second
    // message or event. The check covers this conversation only, and a post without a client id is
    // always new.
    for (const QJsonObject &message : conversation.messages) {
        if (!clientId.isEmpty() &&
            message.value(QStringLiteral("clientMessageId")).toString() == clientId)
            return renderMessage(message);
    }
    const QString createdAt = now();
    // Numbers follow the last message, so after 1, 2 and 3 comes 4. Deleted messages stay in the
    // list, which keeps their numbers from being given out again. The author is copied in as of
    // now.
    QJsonObject message{{QStringLiteral("id"), newId()},
                        {QStringLiteral("conversationId"), conversation.id},
                        {QStringLiteral("seq"), conversation.messages.isEmpty()
                                                    ? 1
                                                    : seqOf(conversation.messages.last()) + 1},
                        {QStringLiteral("author"), actorJson(authorId)},
                        {QStringLiteral("createdAt"), createdAt},
                        {QStringLiteral("version"), 1}};
    if (!clientId.isEmpty())
        message.insert(QStringLiteral("clientMessageId"), clientId);
    // Only listed fields pass from the body to the message. A field the client didn't send stays
    // absent instead of becoming null, which matters for threadRootId, whose mere presence marks a
    // reply.
    for (const char *copied : {"text", "threadRootId", "voice"}) {
        if (body.contains(QLatin1String(copied)))
            message.insert(QLatin1String(copied), body.value(QLatin1String(copied)));
    }
    if (body.value(QStringLiteral("alsoInConversation")).toBool())
        message.insert(QStringLiteral("alsoInConversation"), true);
    QJsonArray attachments;
    for (const QJsonValue &nodeId : body.value(QStringLiteral("attachmentNodeIds")).toArray()) {
        // Ids a test registered in `nodes` give their full file object. Any other id still gives
        // an attachment, named after the id and with size 0, so simple tests need no setup.
        attachments.append(
            nodes.value(nodeId.toString(), QJsonObject{{QStringLiteral("id"), nodeId},
                                                       {QStringLiteral("name"), nodeId},
                                                       {QStringLiteral("sizeBytes"), 0}}));
    }
    message.insert(QStringLiteral("attachments"), attachments);
    if (body.contains(QStringLiteral("forwardedFrom")))
        message.insert(QStringLiteral("forwardedFrom"),
                       body.value(QStringLiteral("forwardedFrom")));

    // Mentions: every token of a known actor, and the user when everyone is mentioned.
    QJsonArray mentioned;
    const QString self = me.value(QStringLiteral("id")).toString();
    bool mentionsMe = false;
    static const QRegularExpression token(QStringLiteral("<@([0-9a-f-]{36}|all)>"));
    auto matches = token.globalMatch(body.value(QStringLiteral("text")).toString());
    while (matches.hasNext()) {
        const QString id = matches.next().captured(1);
        // A mention of everyone concerns the user but names no single actor, so it adds nothing to
        // the message's `mentions` array.
        if (id == u"all") {
            mentionsMe = true;
            continue;
        }
        const QJsonObject actor = actorJson(id);
        // Unknown ids are dropped and repeats are listed once.
        if (!actor.isEmpty() && !mentioned.contains(actor))
            mentioned.append(actor);
        mentionsMe = mentionsMe || id == self;
    }
    if (!mentioned.isEmpty())
        message.insert(QStringLiteral("mentions"), mentioned);
    // One message gives at most one entry, however many tokens name the user: "<@all>" plus the
    // user's own token still counts once. Mentions in the user's own messages aren't noted.
    if (mentionsMe && authorId != self)
        m_mentions.append(
            {conversation.id, message.value(QStringLiteral("id")).toString(), createdAt, false});

    // Must run before the append below, which could invalidate the root pointer. A missing counter
    // reads as 0, so the first reply makes it 1. If the root isn't found, the reply is stored
    // without any counter. The root gets no event of its own.
    if (const auto rootId = body.value(QStringLiteral("threadRootId")).toString();
        !rootId.isEmpty()) {
        if (QJsonObject *root = findMessage(conversation, rootId)) {
            const qint64 replies =
                (*root)[QStringLiteral("thread")][QStringLiteral("replyCount")].toInteger() + 1;
            root->insert(QStringLiteral("thread"),
                         QJsonObject{{QStringLiteral("replyCount"), replies},
                                     {QStringLiteral("lastReplyAt"), createdAt}});
        }
    }
    conversation.messages.append(message);
    // Raises the conversation in the list, which is sorted by this value. Setting it before record
    // means a callback already sees the new time.
    conversation.updatedAt = createdAt;
    record(QStringLiteral("message.created"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("message"), renderMessage(message)}});
    return renderMessage(message);
}

// Gives the event its number from its place in the feed: the first gets m_feedStart and each later
// one is one higher. The feed must only grow, since removing an entry would make the next number
// repeat.
void FakePbxChat::record(const QString &type, QJsonObject fields)
{
    fields.insert(QStringLiteral("seq"), m_feedStart + m_feed.size());
    fields.insert(QStringLiteral("type"), type);
    m_feed.append(fields);
    // Runs after the append, so a callback that calls events already finds this event there.
    if (recorded)
        recorded(fields);
}

QJsonObject FakePbxChat::events(qint64 after, int limit) const
{
    // A client whose position lies before resetBelow can't be caught up from the feed. It gets no
    // events, the current head and the signal to load everything afresh.
    if (after < resetBelow) {
        return {{QStringLiteral("items"), QJsonArray()},
                {QStringLiteral("lastSeq"), headSeq()},
                {QStringLiteral("resetRequired"), true}};
    }
    QJsonArray items;
    qint64 lastSeq = after;
    for (const QJsonObject &event : m_feed) {
        // With events 4 to 9, after 5 and limit 2, the answer holds 6 and 7 and lastSeq 7, and the
        // next call continues from there.
        if (items.size() >= limit)
            break;
        if (seqOf(event) > after) {
            items.append(event);
            lastSeq = seqOf(event);
        }
    }
    return {{QStringLiteral("items"), items},
            {QStringLiteral("lastSeq"), items.isEmpty() ? std::max(after, headSeq()) : lastSeq},
            {QStringLiteral("resetRequired"), false}};
}

// The pattern is the path below "/api" with its leading slash, such as "/v1/mobile/chat/sync",
// where "*" stands for exactly one segment. A positive `times` is used up one request at a time,
// and a negative one never runs out.
void FakePbxChat::failWith(const QByteArray &method, const QString &pathPattern,
                           HttpResponse response, int times)
{
    m_faults.append({method, pathPattern.split(u'/'), std::move(response), times});
}

// The first fault that still applies wins, in the order they were added. Segments are compared as
// they came in, without percent-decoding.
std::optional<HttpResponse> FakePbxChat::faultFor(const HttpRequest &request)
{
    // What remains starts with a slash, so the split gives an empty first segment. failWith splits
    // its pattern the same way, and without the leading slash the counts would differ and nothing
    // would match.
    const QStringList segments = request.path.mid(4).split(u'/'); // below "/api"
    for (Fault &fault : m_faults) {
        // Spent faults stay in the list at 0 and are passed over here, which lets a later fault
        // for the same path take over.
        if (fault.remaining == 0 || fault.method != request.method ||
            fault.segments.size() != segments.size())
            continue;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i)
            match = fault.segments.at(i) == u"*" || fault.segments.at(i) == segments.at(i);
        if (!match)
            continue;
        if (fault.remaining > 0)
            --fault.remaining;
        return fault.response;
    }
    return std::nullopt;
}

void FakePbxChat::installRoutes()
{
    using Handler = std::function<HttpResponse(const HttpRequest &, const QStringList &)>;
    // Wraps each handler in the same checks, and their order matters. An outage beats everything,
    // and a scripted fault comes before the session check, so a test can script any answer even
    // for a request with no valid session.
    const auto route = [this](const QByteArray &method, const QString &pattern, Handler handler) {
        m_pbx.server().route(
            method, QStringLiteral("/api") + pattern,
            [this, handler](const HttpRequest &request) {
                if (m_pbx.down)
                    return HttpResponse::ofMode(HttpResponse::Mode::close);
                // Noted before faults and the session check, so tests also see people queries that
                // were then refused. Queries during an outage aren't noted.
                if (request.method == "GET" && request.path.endsWith(u"/chat/people"))
                    peopleRequests.append(request.query);
                if (auto fault = faultFor(request))
                    return *fault;
                if (m_pbx.rejectSessions || !m_pbx.sessions.contains(m_pbx.tokenOf(request)))
                    return HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"),
                                               QStringLiteral("The session is not valid."));
                // Handlers read ids from the decoded segments by fixed index, so a pattern with
                // another depth needs other indexes.
                return handler(request, segmentsOf(request));
            },
            this);
    };
    // Segments: v1, mobile, chat, conversations, <id>, ...
    using InConversation =
        std::function<HttpResponse(Conversation &, const HttpRequest &, const QStringList &)>;
    const auto conversationRoute = [this, route](const QByteArray &method, const QString &pattern,
                                                 InConversation handler) {
        route(method, chatBase.mid(4) + pattern,
              [this, handler](const HttpRequest &request, const QStringList &segments) {
                  Conversation *conversation = find(segments.at(4));
                  return conversation ? handler(*conversation, request, segments) : notFound();
              });
    };
    const QString chat = chatBase.mid(4);
    // Copied when the routes are installed. Handlers that capture it keep this id even if a test
    // later replaces `me`.
    const QString self = me.value(QStringLiteral("id")).toString();

    route("GET", QStringLiteral("/v1/mobile/collaboration"),
          [this](const HttpRequest &, const QStringList &) {
              return status ? HttpResponse::json(*status)
                            : HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                                                  QStringLiteral("No collaboration."));
          });
    route("GET", chat + QStringLiteral("/sync"),
          [this](const HttpRequest &request, const QStringList &) {
              // Without parameters a client reads from the start of the feed, up to 200 events at
              // a time.
              return HttpResponse::json(
                  events(queryNumber(request, QStringLiteral("after")).value_or(0),
                         int(queryNumber(request, QStringLiteral("limit")).value_or(200))));
          });
    route("GET", chat + QStringLiteral("/conversations"),
          [this](const HttpRequest &request, const QStringList &) {
              QList<QJsonObject> mine;
              for (const QString &id : std::as_const(m_order)) {
                  if (find(id))
                      mine.append(conversationJson(id));
              }
              // Newest activity comes first. Conversations changed within the same millisecond
              // keep their creation order because the sort is stable.
              std::stable_sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) {
                  return a[QStringLiteral("updatedAt")].toString() >
                         b[QStringLiteral("updatedAt")].toString();
              });
              // The cursor is simply an offset into the sorted list. With five conversations and a
              // page size of two, the pages start at 0, 2 and 4, and the last one carries no
              // nextCursor.
              const qsizetype start = queryNumber(request, QStringLiteral("cursor")).value_or(0);
              QJsonArray items;
              for (qsizetype i = start; i < mine.size() && items.size() < conversationPageSize; ++i)
                  items.append(mine.at(i));
              QJsonObject page{{QStringLiteral("items"), items}};
              if (start + items.size() < mine.size())
                  page.insert(QStringLiteral("nextCursor"), QString::number(start + items.size()));
              return HttpResponse::json(page);
          });
    route("POST", chat + QStringLiteral("/conversations"),
          [this](const HttpRequest &request, const QStringList &) {
              return createConversation(request);
          });
    conversationRoute("GET", QStringLiteral("/conversations/*"),
                      [this](Conversation &c, const HttpRequest &, const QStringList &) {
                          return HttpResponse::json(conversationJson(c.id));
                      });
    conversationRoute("PATCH", QStringLiteral("/conversations/*"),
                      [this](Conversation &c, const HttpRequest &request, const QStringList &) {
                          return updateConversation(c, request);
                      });
    conversationRoute(
        "POST", QStringLiteral("/conversations/*/leave"),
        [this, self](Conversation &c, const HttpRequest &, const QStringList &) {
            // Removing the user is enough to end access, since find tests membership. The event
            // carries only the id, as the user no longer has the conversation to show.
            c.memberIds.removeAll(self);
            record(QStringLiteral("conversation.left"), {{QStringLiteral("conversationId"), c.id}});
            return HttpResponse::json(200, "{}");
        });
    conversationRoute("GET", QStringLiteral("/conversations/*/members"),
                      [this](Conversation &c, const HttpRequest &, const QStringList &) {
                          QJsonArray members;
                          for (const QString &id : std::as_const(c.memberIds))
                              members.append(memberJson(c, id));
                          // Tests switch wrapLists to check that a client reads both a bare array
                          // and one wrapped in an "items" object. The people route follows the
                          // same switch.
                          return wrapLists ? HttpResponse::json(
                                                 QJsonObject{{QStringLiteral("items"), members}})
                                           : HttpResponse::json(members);
                      });
    for (const char *method : {"PUT", "DELETE"}) {
        const bool add = QByteArray(method) == "PUT";
        conversationRoute(
            method, QStringLiteral("/conversations/*/members/*"),
            [this, add](Conversation &c, const HttpRequest &, const QStringList &segments) {
                const QString actorId = segments.at(6);
                // Checks the directory, not the membership, so removing a known person who isn't a
                // member still succeeds.
                if (personById(actorId).isEmpty())
                    return notFound();
                // Repeating a PUT must not list a person twice. The version goes up and an event
                // is recorded either way.
                if (add && !c.memberIds.contains(actorId))
                    c.memberIds.append(actorId);
                if (!add)
                    c.memberIds.removeAll(actorId);
                ++c.version;
                c.updatedAt = now();
                record(QStringLiteral("conversation.updated"),
                       {{QStringLiteral("conversationId"), c.id},
                        {QStringLiteral("conversation"), conversationJson(c.id)}});
                return HttpResponse::json(200, "{}");
            });
    }
    conversationRoute("GET", QStringLiteral("/conversations/*/messages"),
                      [this](Conversation &c, const HttpRequest &request, const QStringList &) {
                          return messagesPage(c, request);
                      });
    conversationRoute(
        "POST", QStringLiteral("/conversations/*/messages"),
        [this, self](Conversation &c, const HttpRequest &request, const QStringList &) {
            // The author is the user, whatever the body says, because a client can only post for
            // itself.
            return HttpResponse::json(postMessage(c, self, request.json().toObject()));
        });
    conversationRoute(
        "PATCH", QStringLiteral("/conversations/*/messages/*"),
        [this](Conversation &c, const HttpRequest &request, const QStringList &segments) {
            return editMessage(c, segments.at(6), request);
        });
    conversationRoute("DELETE", QStringLiteral("/conversations/*/messages/*"),
                      [this](Conversation &c, const HttpRequest &, const QStringList &segments) {
                          return deleteMessage(c, segments.at(6));
                      });
    conversationRoute(
        "GET", QStringLiteral("/conversations/*/messages/*/thread"),
        [this](Conversation &c, const HttpRequest &request, const QStringList &segments) {
            return threadPage(c, segments.at(6), request);
        });
    for (const char *method : {"PUT", "DELETE"}) {
        const bool add = QByteArray(method) == "PUT";
        conversationRoute(
            method, QStringLiteral("/conversations/*/messages/*/reactions/*"),
            [this, add](Conversation &c, const HttpRequest &, const QStringList &segments) {
                // Counting from "v1" at 0, the message id is at 6 and the reaction kind at 8.
                return react(c, segments.at(6), segments.at(8), add);
            });
    }
    conversationRoute("POST", QStringLiteral("/conversations/*/read"),
                      [this](Conversation &c, const HttpRequest &request, const QStringList &) {
                          return markRead(c, request);
                      });
    conversationRoute("POST", QStringLiteral("/conversations/*/typing"),
                      [this](Conversation &c, const HttpRequest &request, const QStringList &) {
                          // Kept only for tests to inspect. Typing records no event and leaves the
                          // conversation as it was.
                          typingPosts.append({{QStringLiteral("conversationId"), c.id},
                                              {QStringLiteral("body"), request.json()}});
                          return HttpResponse::json(200, "{}");
                      });
    route("POST", chat + QStringLiteral("/forward"),
          [this](const HttpRequest &request, const QStringList &) { return forward(request); });
    route("GET", chat + QStringLiteral("/mentions"),
          [this](const HttpRequest &, const QStringList &) { return mentions(); });
    route(
        "POST", chat + QStringLiteral("/mentions/read"),
        [this](const HttpRequest &request, const QStringList &) { return readMentions(request); });
    route("PUT", chat + QStringLiteral("/push"),
          [this](const HttpRequest &request, const QStringList &) {
              pushRegistrations.append(request.json().toObject());
              return HttpResponse::json(200, "{}");
          });
    route("GET", chat + QStringLiteral("/search"),
          [this](const HttpRequest &request, const QStringList &) { return search(request); });
    route("GET", chat + QStringLiteral("/people"),
          [this](const HttpRequest &request, const QStringList &) {
              const QString query = queryValue(request, QStringLiteral("query"));
              QJsonArray found;
              // An empty query is contained in every name, so it lists everyone, departed people
              // included.
              for (const QJsonValue &person : std::as_const(people)) {
                  if (person[QStringLiteral("displayName")].toString().contains(
                          query, Qt::CaseInsensitive))
                      found.append(person);
              }
              return wrapLists ? HttpResponse::json(QJsonObject{{QStringLiteral("items"), found}})
                               : HttpResponse::json(found);
          });
}

// Cuts a window [begin, end) out of the timeline by position, since hidden thread replies leave
// gaps in the numbers. aroundSeq takes precedence over beforeSeq, and with neither the newest
// messages are returned.
HttpResponse FakePbxChat::messagesPage(const Conversation &conversation,
                                       const HttpRequest &request) const
{
    QList<QJsonObject> visible;
    for (const QJsonObject &message : conversation.messages) {
        if (visibleInConversation(message))
            visible.append(message);
    }
    const int limit = int(queryNumber(request, QStringLiteral("limit")).value_or(50));
    qsizetype end = visible.size();
    qsizetype begin = 0;
    if (const auto around = queryNumber(request, QStringLiteral("aroundSeq"))) {
        const auto at = std::find_if(visible.begin(), visible.end(),
                                     [&](const QJsonObject &m) { return seqOf(m) >= *around; });
        const qsizetype centre = at - visible.begin();
        // With messages 1 to 10, limit 4 and aroundSeq 6, the centre is index 5 and the window 3
        // to 7, which gives messages 4 to 7. A number past the end puts the centre at the size, so
        // the newest two come back.
        begin = std::max<qsizetype>(0, centre - limit / 2);
        end = std::min<qsizetype>(visible.size(), begin + limit);
    } else {
        if (const auto before = queryNumber(request, QStringLiteral("beforeSeq"))) {
            // beforeSeq is exclusive: with messages 1 to 10, limit 4 and beforeSeq 6, end is index
            // 5 and begin 1, giving messages 2 to 5. If no message reaches the number, end is the
            // size.
            end = std::find_if(visible.begin(), visible.end(),
                               [&](const QJsonObject &m) { return seqOf(m) >= *before; }) -
                  visible.begin();
        }
        begin = std::max<qsizetype>(0, end - limit);
    }
    QJsonArray items;
    for (qsizetype i = begin; i < end; ++i)
        items.append(renderMessage(visible.at(i)));
    return HttpResponse::json(QJsonObject{{QStringLiteral("items"), items},
                                          {QStringLiteral("hasMore"), begin > 0},
                                          {QStringLiteral("hasNewer"), end < visible.size()}});
}

// Replies are taken from the whole message list, including those also shown in the timeline. The
// root is returned apart from them on every page and doesn't count towards the limit.
HttpResponse FakePbxChat::threadPage(Conversation &conversation, const QString &rootId,
                                     const HttpRequest &request)
{
    const QJsonObject *root = findMessage(conversation, rootId);
    if (!root)
        return notFound();
    const auto before = queryNumber(request, QStringLiteral("beforeSeq"));
    QList<QJsonObject> replies;
    for (const QJsonObject &message : conversation.messages) {
        if (message.value(QStringLiteral("threadRootId")).toString() == rootId &&
            (!before || seqOf(message) < *before))
            replies.append(message);
    }
    const int limit = int(queryNumber(request, QStringLiteral("limit")).value_or(50));
    // Keeps the newest replies of those left. With replies 3, 5, 8 and 9, beforeSeq 9 and limit 2,
    // three remain and begin is 1, so 5 and 8 are returned and hasMore is true.
    const qsizetype begin = std::max<qsizetype>(0, replies.size() - limit);
    QJsonArray items;
    for (qsizetype i = begin; i < replies.size(); ++i)
        items.append(renderMessage(replies.at(i)));
    return HttpResponse::json(QJsonObject{{QStringLiteral("root"), renderMessage(*root)},
                                          {QStringLiteral("items"), items},
                                          {QStringLiteral("hasMore"), begin > 0}});
}

HttpResponse FakePbxChat::updateConversation(Conversation &conversation, const HttpRequest &request)
{
    const QJsonObject body = request.json().toObject();
    // The version check applies only if the client sends a version; without one the change goes
    // through. Nothing may be changed before this point, so that a conflict leaves the
    // conversation untouched.
    if (body.contains(QStringLiteral("expectedVersion")) &&
        body.value(QStringLiteral("expectedVersion")).toInteger() != conversation.version)
        return conflict();
    if (body.contains(QStringLiteral("title")))
        conversation.title = body.value(QStringLiteral("title")).toString();
    if (body.contains(QStringLiteral("notifyLevel")))
        conversation.notifyLevel = body.value(QStringLiteral("notifyLevel")).toString();
    ++conversation.version;
    conversation.updatedAt = now();
    const QJsonObject json = conversationJson(conversation.id);
    record(QStringLiteral("conversation.updated"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("conversation"), json}});
    return HttpResponse::json(json);
}

// Checks the whole request before storing anything, so a refused one leaves no conversation and no
// event behind.
HttpResponse FakePbxChat::createConversation(const HttpRequest &request)
{
    const QJsonObject body = request.json().toObject();
    const QString kind = body.value(QStringLiteral("kind")).toString();
    QStringList members;
    for (const QJsonValue &id : body.value(QStringLiteral("memberActorIds")).toArray()) {
        // The user is added by addConversation and isn't expected in this list.
        if (personById(id.toString()).isEmpty())
            return HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                                       QStringLiteral("No such person."));
        members.append(id.toString());
    }
    if (kind == u"direct") {
        if (members.size() != 1)
            return HttpResponse::error(400, QStringLiteral("COLLABORATION_INVALID"),
                                       QStringLiteral("A direct conversation has one peer."));
        // A second request for the same peer gets the existing direct conversation back, with no
        // event. One the user has left is skipped by find, so a new one is created in that case.
        for (const QString &id : std::as_const(m_order)) {
            const Conversation *existing = find(id);
            if (existing && existing->kind == u"direct" && existing->memberIds.size() > 1 &&
                existing->memberIds.at(1) == members.first())
                return HttpResponse::json(conversationJson(id));
        }
    }
    const auto title = body.contains(QStringLiteral("title"))
                           ? std::optional<QString>(body.value(QStringLiteral("title")).toString())
                           : std::nullopt;
    return HttpResponse::json(conversationJson(addConversation(kind, members, title)));
}

HttpResponse FakePbxChat::editMessage(Conversation &conversation, const QString &messageId,
                                      const HttpRequest &request)
{
    QJsonObject *message = findMessage(conversation, messageId);
    if (!message)
        return notFound();
    // Ownership is tested before the version, so someone else's message answers 403 even when the
    // version is wrong too.
    if (message->value(QStringLiteral("author")).toObject().value(QStringLiteral("id")) !=
        me.value(QStringLiteral("id")))
        return HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"),
                                   QStringLiteral("Not your message."));
    const QJsonObject body = request.json().toObject();
    const qint64 version = message->value(QStringLiteral("version")).toInteger();
    // Unlike for conversations, the version is required here: a missing one reads as 0, and
    // messages start at 1, so it conflicts. After an edit from version 1 to 2, a second edit that
    // still expects 1 is refused.
    if (body.value(QStringLiteral("expectedVersion")).toInteger() != version)
        return conflict();
    message->insert(QStringLiteral("text"), body.value(QStringLiteral("text")));
    message->insert(QStringLiteral("editedAt"), now());
    message->insert(QStringLiteral("version"), version + 1);
    record(QStringLiteral("message.updated"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("message"), renderMessage(*message)}});
    return HttpResponse::json(renderMessage(*message));
}

// Empties the message but keeps it in the list with a deletedAt mark. Numbering, thread lookups
// and the conversation preview depend on the entry still being there.
HttpResponse FakePbxChat::deleteMessage(Conversation &conversation, const QString &messageId)
{
    QJsonObject *message = findMessage(conversation, messageId);
    if (!message)
        return notFound();
    message->remove(QStringLiteral("text"));
    message->remove(QStringLiteral("voice"));
    message->insert(QStringLiteral("attachments"), QJsonArray());
    message->insert(QStringLiteral("deletedAt"), now());
    message->insert(QStringLiteral("version"),
                    message->value(QStringLiteral("version")).toInteger() + 1);
    record(QStringLiteral("message.deleted"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("message"), renderMessage(*message)}});
    return HttpResponse::json(renderMessage(*message));
}

HttpResponse FakePbxChat::react(Conversation &conversation, const QString &messageId,
                                const QString &kind, bool add)
{
    QJsonObject *message = findMessage(conversation, messageId);
    if (!message)
        return notFound();
    // Must come before the lookup below, which would create an entry for the unknown kind.
    // renderMessage goes through the known kinds only and would never show it.
    if (!reactionKinds.contains(kind))
        return HttpResponse::error(400, QStringLiteral("COLLABORATION_INVALID"),
                                   QStringLiteral("Unknown reaction."));
    QStringList &actors = m_reactions[messageId][kind];
    const QString self = me.value(QStringLiteral("id")).toString();
    // Removing first and then adding means the user counts once however often PUT is repeated. A
    // DELETE without an earlier reaction changes nothing but still records an event.
    actors.removeAll(self);
    if (add)
        actors.append(self);
    record(QStringLiteral("message.updated"),
           {{QStringLiteral("conversationId"), conversation.id},
            {QStringLiteral("message"), renderMessage(*message)}});
    return HttpResponse::json(renderMessage(*message));
}

HttpResponse FakePbxChat::markRead(Conversation &conversation, const HttpRequest &request)
{
    const qint64 upTo = request.json()[QStringLiteral("uptoSeq")].toInteger();
    const qint64 last = conversation.messages.isEmpty() ? 0 : seqOf(conversation.messages.last());
    // The mark moves only forward and not past the last message. With last 7 and the mark at 3, a
    // request for 20 gives 7 and a request for 2 leaves 3. A missing number reads as 0 and also
    // leaves the mark, while readAt is renewed regardless.
    conversation.lastReadSeq = std::max(conversation.lastReadSeq, std::min(upTo, last));
    conversation.readAt = now();
    record(QStringLiteral("read.updated"), {{QStringLiteral("conversationId"), conversation.id},
                                            {QStringLiteral("readUpTo"), conversation.lastReadSeq},
                                            {QStringLiteral("readAt"), *conversation.readAt},
                                            {QStringLiteral("actorId"), me[QStringLiteral("id")]}});
    return HttpResponse::json(QJsonObject{{QStringLiteral("readAt"), *conversation.readAt}});
}

// Copies one message into several conversations and reports on each target separately, in the
// order given. One failed target doesn't stop the others, and the answer is still a success as a
// whole.
HttpResponse FakePbxChat::forward(const HttpRequest &request)
{
    const QJsonObject body = request.json().toObject();
    // Kept before any check, so tests can count attempts that fail as well.
    forwardRequests.append(body);
    const QString clientId = body.value(QStringLiteral("clientMessageId")).toString();
    // Results are remembered per client id and target, so a retry with the same id repeats only
    // the targets that failed.
    QMap<QString, QJsonObject> &earlier = m_forwards[clientId];
    const QJsonObject source = body.value(QStringLiteral("source")).toObject();
    Conversation *from = find(source.value(QStringLiteral("conversationId")).toString());
    const QJsonObject *original =
        from ? findMessage(*from, source.value(QStringLiteral("messageId")).toString()) : nullptr;
    if (!original)
        return notFound();
    // A copy is needed because the source conversation may itself be a target. Posting into it can
    // move its messages in memory and leave `original` dangling.
    const QJsonObject copied = *original;
    const QString self = me.value(QStringLiteral("id")).toString();
    const auto failed = [](const QJsonValue &target, const QJsonObject &error) {
        return QJsonObject{{QStringLiteral("conversationId"), target},
                           {QStringLiteral("status"), QStringLiteral("failed")},
                           {QStringLiteral("error"), error}};
    };
    QJsonArray results;
    for (const QJsonValue &target : body.value(QStringLiteral("targets")).toArray()) {
        const QString targetId = target.toString();
        // A target the same forward already reached gets its first copy again, never a second.
        const QJsonObject before = earlier.value(targetId);
        if (before.value(QStringLiteral("status")).toString() == u"sent") {
            results.append(before);
            continue;
        }
        Conversation *into = find(targetId);
        QList<QJsonObject> &scripted = forwardFailures[targetId];
        QJsonObject result;
        // Each attempt uses up one scripted failure. With one scripted for B, a forward to A and B
        // sends to A and fails for B; the retry repeats A's result and now sends to B.
        if (!scripted.isEmpty()) {
            result = failed(target, scripted.takeFirst());
        } else if (!into) {
            result = failed(target, QJsonObject{{QStringLiteral("code"),
                                                 QStringLiteral("COLLABORATION_NOT_FOUND")}});
        } else {
            // Takes over the text and its origin, not the attachments or voice. Without a text the
            // key is left out.
            QJsonObject forwarded{
                {QStringLiteral("text"), copied.value(QStringLiteral("text"))},
                {QStringLiteral("forwardedFrom"),
                 QJsonObject{
                     {QStringLiteral("authorName"),
                      copied[QStringLiteral("author")][QStringLiteral("displayName")]},
                     {QStringLiteral("sentAt"), copied.value(QStringLiteral("createdAt"))}}}};
            result = QJsonObject{{QStringLiteral("conversationId"), target},
                                 {QStringLiteral("status"), QStringLiteral("sent")},
                                 {QStringLiteral("message"), postMessage(*into, self, forwarded)}};
            // The comment is a message of its own after the forwarded one. Neither carries a
            // client id, so postMessage can't spot a repeat; the remembered results do that
            // instead.
            if (body.contains(QStringLiteral("comment"))) {
                result.insert(
                    QStringLiteral("comment"),
                    postMessage(*into, self,
                                {{QStringLiteral("text"), body.value(QStringLiteral("comment"))}}));
            }
        }
        // Failures are stored too, but the check above reuses only "sent" results, so a later
        // success simply replaces them. Storing inside the loop also covers a target named twice
        // in one request.
        earlier.insert(targetId, result);
        results.append(result);
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("results"), results}});
}

// Goes backwards to list the newest mention first. An entry holds only ids, and the message is
// looked up on each call, so later edits, deletions and reactions show.
HttpResponse FakePbxChat::mentions() const
{
    QJsonArray items;
    qint64 unread = 0;
    for (auto it = m_mentions.crbegin(); it != m_mentions.crend(); ++it) {
        const Conversation &conversation = m_conversations[it->conversationId];
        for (const QJsonObject &message : conversation.messages) {
            if (message.value(QStringLiteral("id")).toString() != it->messageId)
                continue;
            items.append(
                QJsonObject{{QStringLiteral("message"), renderMessage(message)},
                            {QStringLiteral("conversation"), conversationRef(conversation)},
                            {QStringLiteral("mentionedAt"), it->mentionedAt},
                            {QStringLiteral("read"), it->read}});
        }
        unread += it->read ? 0 : 1;
    }
    return HttpResponse::json(
        QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("unread"), unread}});
}

HttpResponse FakePbxChat::readMentions(const HttpRequest &request)
{
    const QJsonObject body = request.json().toObject();
    // Leaving out messageIds marks everything as read, whereas an empty array marks nothing.
    const bool all = !body.contains(QStringLiteral("messageIds"));
    const QJsonArray ids = body.value(QStringLiteral("messageIds")).toArray();
    qint64 unread = 0;
    for (Mention &mention : m_mentions) {
        if (all || ids.contains(mention.messageId))
            mention.read = true;
        // Counts over all mentions, not just the ones named: with three unread and one id sent,
        // the answer is 2.
        unread += mention.read ? 0 : 1;
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("unread"), unread}});
}

// Goes through the user's conversations in creation order. Each filter left empty is ignored, and
// thread replies are searched as well. A message can give several hits: one for its text and one
// for each matching file name.
HttpResponse FakePbxChat::search(const HttpRequest &request) const
{
    const QString q = queryValue(request, QStringLiteral("q"));
    const QString kind = queryValue(request, QStringLiteral("kind"));
    const QString onlyIn = queryValue(request, QStringLiteral("conversationId"));
    const QString by = queryValue(request, QStringLiteral("actorId"));
    QJsonArray items;
    for (const QString &id : m_order) {
        const Conversation *conversation = find(id);
        if (!conversation || (!onlyIn.isEmpty() && onlyIn != id))
            continue;
        for (const QJsonObject &message : conversation->messages) {
            const QJsonObject author = message.value(QStringLiteral("author")).toObject();
            if (!by.isEmpty() && author.value(QStringLiteral("id")).toString() != by)
                continue;
            QJsonObject hit{{QStringLiteral("conversation"), conversationRef(*conversation)},
                            {QStringLiteral("messageId"), message.value(QStringLiteral("id"))},
                            {QStringLiteral("seq"), message.value(QStringLiteral("seq"))},
                            {QStringLiteral("author"), author},
                            {QStringLiteral("sentAt"), message.value(QStringLiteral("createdAt"))}};
            const QString text = message.value(QStringLiteral("text")).toString();
            // Kind "files" turns off text hits and "messages" turns off file hits below; any other
            // value allows both.
            if (kind != u"files" && text.contains(q, Qt::CaseInsensitive)) {
                hit.insert(QStringLiteral("kind"), QStringLiteral("message"));
                hit.insert(QStringLiteral("snippet"), text);
                const qsizetype at = text.indexOf(q, 0, Qt::CaseInsensitive);
                // Marks the first match only, with the end exclusive. Searching "plan" in "New
                // plan" gives start 4 and end 8.
                hit.insert(QStringLiteral("highlights"),
                           QJsonArray{QJsonObject{{QStringLiteral("start"), at},
                                                  {QStringLiteral("end"), at + q.size()}}});
                items.append(hit);
            }
            for (const QJsonValue &file : message.value(QStringLiteral("attachments")).toArray()) {
                if (kind == u"messages" ||
                    !file[QStringLiteral("name")].toString().contains(q, Qt::CaseInsensitive))
                    continue;
                QJsonObject fileHit = hit;
                fileHit.insert(QStringLiteral("kind"), QStringLiteral("file"));
                fileHit.insert(QStringLiteral("file"), file);
                items.append(fileHit);
            }
        }
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("items"), items}});
}
