#pragma once

#include "features/chat/chat_enums.h"
#include "features/chat/message.h"
#include "runtime/clock/chat_time.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;
struct ChatSyncPage;
struct CollaborationStatus;
struct Conversation;
struct ConversationMember;
struct ConversationPage;
struct ForwardResult;
struct MentionPage;
struct MessagePage;
struct Person;
struct SearchPage;
struct ThreadPage;

// A message as it is posted; the outbox entry's id is its client message id.
struct OutgoingMessage
{
    QString conversationId{};
    QString clientMessageId{};
    std::optional<QString> text{};
    QStringList attachmentNodeIds{};
    std::optional<QString> threadRootId{};
    // Sent only for a thread reply.
    bool alsoInConversation = false;
    std::optional<VoiceNote> voice{};
};

struct SearchQuery
{
    QString text{};
    SearchScope scope = SearchScope::all;
    std::optional<QString> actorId{};
    std::optional<QString> conversationId{};
    std::optional<ChatTime> from{};
    std::optional<QString> cursor{};
};

struct ForwardRequest
{
    QString clientMessageId{};
    std::optional<QString> comment{};
    QString sourceConversationId{};
    QString sourceMessageId{};
    QStringList targetConversationIds{};
};

// The typed client of the PBX's chat API over one API client: one request per call, no state,
// no retries. Failures are the client's ApiException; a reply of the wrong form is
// "API_RESPONSE_INVALID". Ids enter paths as single percent-encoded segments. Each call holds the
// client while it runs, so a ChatApi made for one call may go away at once.
class ChatApi
{
public:
    explicit ChatApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<ConversationPage> conversations(std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<Conversation> conversation(QString id) const;
    QCoro::Task<Conversation> updateConversation(QString id, std::optional<QString> title,
                                                 std::optional<NotifyLevel> notifyLevel,
                                                 std::optional<qint64> expectedVersion) const;
    QCoro::Task<void> leave(QString id) const;
    QCoro::Task<QList<ConversationMember>> members(QString id) const;
    QCoro::Task<void> addMember(QString id, QString actorId) const;
    QCoro::Task<void> removeMember(QString id, QString actorId) const;
    QCoro::Task<MessagePage> messages(QString id, int limit,
                                      std::optional<qint64> beforeSeq = std::nullopt,
                                      std::optional<qint64> aroundSeq = std::nullopt) const;
    QCoro::Task<Message> sendMessage(OutgoingMessage message) const;
    QCoro::Task<Message> editMessage(QString id, QString messageId, qint64 expectedVersion,
                                     QString text) const;
    QCoro::Task<Message> deleteMessage(QString id, QString messageId) const;
    QCoro::Task<Message> react(QString id, QString messageId, ReactionKind kind, bool add) const;
    // The PBX's read time; none when its reply is not an object or has no readable time.
    QCoro::Task<std::optional<ChatTime>> markRead(QString id, qint64 uptoSeq) const;
    QCoro::Task<SearchPage> search(SearchQuery query) const;
    QCoro::Task<QList<Person>> people(std::optional<QString> query = std::nullopt) const;

    QCoro::Task<ChatSyncPage> sync(qint64 after, int limit) const;
    QCoro::Task<CollaborationStatus> status() const;
    QCoro::Task<void> typing(QString id, std::optional<QString> threadRootId) const;
    QCoro::Task<ThreadPage> thread(QString id, QString rootMessageId,
                                   std::optional<qint64> beforeSeq = std::nullopt) const;
    QCoro::Task<MentionPage> mentions() const;
    // The unread mentions that remain; no ids marks every mention read.
    QCoro::Task<qint64> readMentions(std::optional<QStringList> messageIds = std::nullopt) const;
    QCoro::Task<void> registerPush(QString handle, QString key) const;
    QCoro::Task<Conversation> createConversation(ConversationKind kind, QStringList memberActorIds,
                                                 std::optional<QString> title) const;
    QCoro::Task<QList<ForwardResult>> forward(ForwardRequest request) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
