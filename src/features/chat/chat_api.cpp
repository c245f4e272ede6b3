#include "features/chat/chat_api.h"

#include "features/chat/chat_pages.h"
#include "features/chat/collaboration_status.h"
#include "features/chat/search_records.h"
#include "features/chat/sync/chat_event.h"
#include "platform/api/api_client.h"
#include "platform/api/path_segment.h"
#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

namespace {

const QString chatBase = QStringLiteral("/v1/mobile/chat");

QString conversationPath(const QString &id)
{
    return chatBase + QStringLiteral("/conversations/") + pathSegment(id);
}

QString messagePath(const QString &id, const QString &messageId)
{
    return conversationPath(id) + QStringLiteral("/messages/") + pathSegment(messageId);
}

QJsonValue ignoreReply(const QJsonValue &)
{
    return {};
}

Message readMessage(const QJsonValue &json)
{
    return Message::fromJson(objectOf(json));
}

Conversation readConversation(const QJsonValue &json)
{
    return Conversation::fromJson(objectOf(json));
}

QJsonArray idList(const QStringList &ids)
{
    return QJsonArray::fromStringList(ids);
}

} // namespace

ChatApi::ChatApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ConversationPage> ChatApi::conversations(std::optional<QString> cursor) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    if (cursor)
        query.insert(QStringLiteral("cursor"), *cursor);
    auto request = client->get(chatBase + QStringLiteral("/conversations"),
                               &ConversationPage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<Conversation> ChatApi::conversation(QString id) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->get(conversationPath(id), readConversation);
    co_return co_await std::move(request);
}

QCoro::Task<Conversation> ChatApi::updateConversation(QString id, std::optional<QString> title,
                                                      std::optional<NotifyLevel> notifyLevel,
                                                      std::optional<qint64> expectedVersion) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    insertIfPresent(body, QStringLiteral("title"), title);
    if (notifyLevel)
        body.insert(QStringLiteral("notifyLevel"), toWire(*notifyLevel));
    insertIfPresent(body, QStringLiteral("expectedVersion"), expectedVersion);
    auto request = client->patch(conversationPath(id), readConversation, body);
    co_return co_await std::move(request);
}

QCoro::Task<void> ChatApi::leave(QString id) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->post(conversationPath(id) + QStringLiteral("/leave"), ignoreReply);
    co_await std::move(request);
}

QCoro::Task<QList<ConversationMember>> ChatApi::members(QString id) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request =
        client->get(conversationPath(id) + QStringLiteral("/members"), [](const QJsonValue &json) {
            return listOf(itemsOf(json), &ConversationMember::fromJson);
        });
    co_return co_await std::move(request);
}

QCoro::Task<void> ChatApi::addMember(QString id, QString actorId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->put(
        conversationPath(id) + QStringLiteral("/members/") + pathSegment(actorId), ignoreReply);
    co_await std::move(request);
}

QCoro::Task<void> ChatApi::removeMember(QString id, QString actorId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->del(
        conversationPath(id) + QStringLiteral("/members/") + pathSegment(actorId), ignoreReply);
    co_await std::move(request);
}

QCoro::Task<MessagePage> ChatApi::messages(QString id, int limit, std::optional<qint64> beforeSeq,
                                           std::optional<qint64> aroundSeq) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    if (beforeSeq)
        query.insert(QStringLiteral("beforeSeq"), QString::number(*beforeSeq));
    if (aroundSeq)
        query.insert(QStringLiteral("aroundSeq"), QString::number(*aroundSeq));
    query.insert(QStringLiteral("limit"), QString::number(limit));
    auto request = client->get(conversationPath(id) + QStringLiteral("/messages"),
                               &MessagePage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<Message> ChatApi::sendMessage(OutgoingMessage message) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("clientMessageId"), message.clientMessageId);
    insertIfPresent(body, QStringLiteral("text"), message.text);
    if (!message.attachmentNodeIds.isEmpty())
        body.insert(QStringLiteral("attachmentNodeIds"), idList(message.attachmentNodeIds));
    insertIfPresent(body, QStringLiteral("threadRootId"), message.threadRootId);
    if (message.threadRootId && message.alsoInConversation)
        body.insert(QStringLiteral("alsoInConversation"), true);
    if (message.voice)
        body.insert(QStringLiteral("voice"), message.voice->toJson());
    auto request = client->post(
        conversationPath(message.conversationId) + QStringLiteral("/messages"), readMessage, body);
    co_return co_await std::move(request);
}

QCoro::Task<Message> ChatApi::editMessage(QString id, QString messageId, qint64 expectedVersion,
                                          QString text) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("text"), text);
    body.insert(QStringLiteral("expectedVersion"), expectedVersion);
    auto request = client->patch(messagePath(id, messageId), readMessage, body);
    co_return co_await std::move(request);
}

QCoro::Task<Message> ChatApi::deleteMessage(QString id, QString messageId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->del(messagePath(id, messageId), readMessage);
    co_return co_await std::move(request);
}

QCoro::Task<Message> ChatApi::react(QString id, QString messageId, ReactionKind kind,
                                    bool add) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    const QString path =
        messagePath(id, messageId) + QStringLiteral("/reactions/") + pathSegment(toWire(kind));
    auto request = add ? client->put(path, readMessage) : client->del(path, readMessage);
    co_return co_await std::move(request);
}

QCoro::Task<std::optional<ChatTime>> ChatApi::markRead(QString id, qint64 uptoSeq) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("uptoSeq"), uptoSeq);
    auto request = client->post(
        conversationPath(id) + QStringLiteral("/read"),
        [](const QJsonValue &json) -> std::optional<ChatTime> {
            // The one lenient reply: whatever does not give a read time gives none.
            if (!json.isObject())
                return std::nullopt;
            const QJsonValue readAt = json.toObject().value(QLatin1String("readAt"));
            return readAt.isString() ? ChatTime::parse(readAt.toString()) : std::nullopt;
        },
        body);
    co_return co_await std::move(request);
}

QCoro::Task<SearchPage> ChatApi::search(SearchQuery search) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    query.insert(QStringLiteral("q"), search.text);
    if (search.scope != SearchScope::all)
        query.insert(QStringLiteral("kind"), toWire(search.scope));
    if (search.actorId)
        query.insert(QStringLiteral("actorId"), *search.actorId);
    if (search.conversationId)
        query.insert(QStringLiteral("conversationId"), *search.conversationId);
    if (search.from)
        query.insert(QStringLiteral("from"), search.from->toWire());
    if (search.cursor)
        query.insert(QStringLiteral("cursor"), *search.cursor);
    auto request = client->get(chatBase + QStringLiteral("/search"), &SearchPage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<QList<Person>> ChatApi::people(std::optional<QString> search) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    if (search)
        query.insert(QStringLiteral("query"), *search);
    auto request = client->get(
        chatBase + QStringLiteral("/people"),
        [](const QJsonValue &json) { return listOf(itemsOf(json), &Person::fromJson); }, query);
    co_return co_await std::move(request);
}

QCoro::Task<ChatSyncPage> ChatApi::sync(qint64 after, int limit) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    query.insert(QStringLiteral("after"), QString::number(after));
    query.insert(QStringLiteral("limit"), QString::number(limit));
    auto request = client->get(chatBase + QStringLiteral("/sync"), &ChatSyncPage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<CollaborationStatus> ChatApi::status() const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request =
        client->get(QStringLiteral("/v1/mobile/collaboration"), &CollaborationStatus::fromJson);
    co_return co_await std::move(request);
}

QCoro::Task<void> ChatApi::typing(QString id, std::optional<QString> threadRootId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    insertIfPresent(body, QStringLiteral("threadRootId"), threadRootId);
    auto request =
        client->post(conversationPath(id) + QStringLiteral("/typing"), ignoreReply, body);
    co_await std::move(request);
}

QCoro::Task<ThreadPage> ChatApi::thread(QString id, QString rootMessageId,
                                        std::optional<qint64> beforeSeq) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    if (beforeSeq)
        query.insert(QStringLiteral("beforeSeq"), QString::number(*beforeSeq));
    query.insert(QStringLiteral("limit"), QStringLiteral("50"));
    auto request = client->get(messagePath(id, rootMessageId) + QStringLiteral("/thread"),
                               &ThreadPage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<MentionPage> ChatApi::mentions() const
{
    const std::shared_ptr<ApiClient> client = m_client;
    QueryMap query;
    query.insert(QStringLiteral("limit"), QStringLiteral("30"));
    auto request =
        client->get(chatBase + QStringLiteral("/mentions"), &MentionPage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<qint64> ChatApi::readMentions(std::optional<QStringList> messageIds) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    if (messageIds)
        body.insert(QStringLiteral("messageIds"), idList(*messageIds));
    auto request = client->post(
        chatBase + QStringLiteral("/mentions/read"),
        [](const QJsonValue &json) { return intOr(objectOf(json), "unread", 0); }, body);
    co_return co_await std::move(request);
}

QCoro::Task<void> ChatApi::registerPush(QString handle, QString key) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("handle"), handle);
    body.insert(QStringLiteral("key"), key);
    auto request = client->put(chatBase + QStringLiteral("/push"), ignoreReply, body);
    co_await std::move(request);
}

QCoro::Task<Conversation> ChatApi::createConversation(ConversationKind kind,
                                                      QStringList memberActorIds,
                                                      std::optional<QString> title) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("kind"), toWire(kind));
    insertIfPresent(body, QStringLiteral("title"), title);
    body.insert(QStringLiteral("memberActorIds"), idList(memberActorIds));
    auto request =
        client->post(chatBase + QStringLiteral("/conversations"), readConversation, body);
    co_return co_await std::move(request);
}

QCoro::Task<QList<ForwardResult>> ChatApi::forward(ForwardRequest forwarding) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject source;
    source.insert(QStringLiteral("conversationId"), forwarding.sourceConversationId);
    source.insert(QStringLiteral("messageId"), forwarding.sourceMessageId);
    OrderedJsonObject body;
    body.insert(QStringLiteral("source"), source);
    body.insert(QStringLiteral("targets"), idList(forwarding.targetConversationIds));
    insertIfPresent(body, QStringLiteral("comment"), forwarding.comment);
    body.insert(QStringLiteral("clientMessageId"), forwarding.clientMessageId);
    auto request = client->post(
        chatBase + QStringLiteral("/forward"),
        [](const QJsonValue &json) {
            return listOf(requiredArray(objectOf(json), "results"), &ForwardResult::fromJson);
        },
        body);
    co_return co_await std::move(request);
}

} // namespace halvestra
