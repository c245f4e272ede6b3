#pragma once

#include "features/chat/chat_enums.h"
#include "features/chat/chat_state.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace halvestra {

class ChatApi;
class ChatBatch;
class ChatOutbox;
class ChatSyncEngine;
class CollabStore;
struct ForwardResult;

// What a message to send holds besides its conversation and attachments.
struct OutgoingContent
{
    // With its mention tokens.
    std::optional<QString> text{};
    std::optional<QString> threadRootId{};
    // Only for a thread reply.
    bool alsoInConversation = false;
    std::optional<VoiceNote> voice{};
    // The people mentioned, to show the pending text with names; not sent.
    QList<ActorRef> mentions{};
};

// The signed-in user's chat: the conversation list and its operations, the unsent messages and
// the link state. Its sync engine and outbox hand it the batches it commits. A new controller is
// built for every session, every change of chat availability and of link readiness; each starts
// empty, restores the cache and drains the outbox. Work of an earlier build never touches the
// state: its guard fails once that build is replaced.
class ChatController : public StateController<ChatState>
{
    Q_OBJECT
public:
    explicit ChatController(ProviderContainer &container);
    ~ChatController() override;

    // For a signed-in user with chat available over a ready link: schedules the start step.
    void begin();
    // The build is over: no retry timer fires any more.
    void end();

    // The conversation list.
    QCoro::Task<void> refreshConversations();
    QCoro::Task<void> loadMoreConversations();

    // Conversation operations; without a collaboration client they fail without a request, and
    // the PBX's refusals reach the caller unchanged.
    QCoro::Task<void> leave(QString conversationId);
    QCoro::Task<void> rename(QString conversationId, QString title, qint64 expectedVersion);
    QCoro::Task<void> setNotifyLevel(QString conversationId, NotifyLevel level);
    QCoro::Task<void> addMember(QString conversationId, QString actorId);
    QCoro::Task<void> removeMember(QString conversationId, QString actorId);
    QCoro::Task<QList<ForwardResult>> forward(Message message, QString clientMessageId,
                                              std::optional<QString> comment,
                                              QStringList targetConversationIds);
    QCoro::Task<Conversation> openDirect(QString actorId);
    QCoro::Task<Conversation> createGroup(QString title, QStringList memberActorIds);

    // Read marks: the badge clears at once, the PBX is told after.
    QCoro::Task<void> markRead(QString conversationId, qint64 seq);
    QCoro::Task<void> markCallsRead(QString conversationId);

    // Message operations.
    QCoro::Task<Message> editMessage(Message message, QString text);
    QCoro::Task<void> deleteMessage(Message message);
    QCoro::Task<void> toggleReaction(Message message, ReactionKind kind);

    // What the sync engine applies. A message arrives live only from the open event stream.
    QCoro::Task<void> messageArrived(Message message, bool live = false);
    QCoro::Task<void> messageUpdated(Message message);
    QCoro::Task<void> messageDeleted(Message tombstone);
    QCoro::Task<void> upsert(Conversation conversation);
    QCoro::Task<void> remove(QString conversationId);
    void setLink(ChatLink link);
    // The unsent messages, as the outbox changed them.
    void setOutbox(QList<OutboxEntry> outbox);

    // A batch of changes to the current list, for the signed-in actor.
    ChatBatch newBatch() const;
    // Hands the batch's cache write over; once it is written, shows it in the state and tells
    // the bus and the listener. `showAtOnce` shows it before, so that the next batch, built on
    // the state, can be handed over while this one is written. With `remember` its last number
    // becomes the applied one at once, in the same cache write. A failed write puts the applied
    // number back to the last one the cache holds and fails every numbered commit until
    // resumeWrites(); the conversations it carried go with the next write.
    QCoro::Task<void> commit(ChatBatch batch, bool remember, bool showAtOnce = false);
    // Only a reset lowers the applied number.
    QCoro::Task<void> rememberSeq(qint64 seq, bool reset = false);
    // A new pass fetches again from the applied number: numbered writes go on.
    void resumeWrites();
    // The feed started over: the cache's chat and the list are cleared, at `lastSeq` if named.
    QCoro::Task<void> resetChat(std::optional<qint64> lastSeq);
    // The last chat sequence number applied, as restored from the cache.
    std::optional<qint64> appliedSeq() const { return m_appliedSeq; }
    // The chat's REST client; none without a collaboration client.
    std::optional<ChatApi> api() const;

    // Catches up and follows the event stream while the app is in front.
    ChatSyncEngine &sync() { return *m_sync; }
    // Sends what the user wrote, in order, and keeps what is not sent yet.
    ChatOutbox &outbox() { return *m_outbox; }

private:
    QCoro::Task<void> start();
    QCoro::Task<void> restore();

    // The client, or a failure that is no ApiException.
    ChatApi requireApi() const;
    std::shared_ptr<CollabStore> store() const;
    std::optional<QString> actorId() const;
    QCoro::Task<std::optional<Conversation>> fetchConversation(QString conversationId);
    QCoro::Task<void> report(ChatApi api, QString conversationId, qint64 seq);
    void writeFailed(std::exception_ptr failure, const QSet<QString> &conversations, bool numbered);

    ProviderContainer &m_container;
    std::optional<qint64> m_appliedSeq;
    // The applied number as the cache holds it.
    std::optional<qint64> m_durableSeq;
    std::exception_ptr m_writeFailure;
    QSet<QString> m_unsavedConversations;
    std::unique_ptr<ChatSyncEngine> m_sync;
    std::unique_ptr<ChatOutbox> m_outbox;
};

// Newest update first.
QList<Conversation> sortedByUpdate(QList<Conversation> conversations);

extern const ControllerProvider<ChatController> chatControllerProvider;

} // namespace halvestra
