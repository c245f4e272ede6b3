#pragma once

#include "features/chat/chat_enums.h"
#include "features/chat/chat_state.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "features/chat/sync/apply_budget.h"
#include "features/chat/sync/sse_frame.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace halvestra {

class ApiException;
class ChatApi;
class ChatBatch;
class ChatEventStream;
class CollabStore;
class Completion;
class TransferController;
struct ChatEvent;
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

// The signed-in user's chat: the conversation list, the outbox of unsent messages and the link
// state. A new controller is built for every session, every change of chat availability and of
// link readiness; each starts empty, restores the cache and drains the outbox. Work of an
// earlier build never touches the state: its guard fails once that build is replaced.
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
    // The transfer queue changed: pending entries may be ready now.
    void transfersChanged();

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

    // The outbox. send() completes once the entry is committed to the cache and queued, and
    // throws OutboxNotSavedException when the cache refuses it.
    QCoro::Task<void> send(QString conversationId, QList<OutboxAttachment> attachments,
                           OutgoingContent content);
    QCoro::Task<void> retry(QString clientMessageId);
    QCoro::Task<void> discard(QString clientMessageId);

    // What the sync engine applies. A message arrives live only from the open event stream.
    QCoro::Task<void> messageArrived(Message message, bool live = false);
    QCoro::Task<void> messageUpdated(Message message);
    QCoro::Task<void> messageDeleted(Message tombstone);
    QCoro::Task<void> upsert(Conversation conversation);
    QCoro::Task<void> remove(QString conversationId);
    void setLink(ChatLink link);
    // One pass at a time; a trigger during a pass runs another pass after it.
    QCoro::Task<void> drain();

    // The last chat sequence number applied, as restored from the cache.
    std::optional<qint64> appliedSeq() const { return m_appliedSeq; }

    // The sync engine (chat_sync.cpp): catch up, follow the event stream, back off, again, while
    // the app is in front.
    void resume();
    void pause();
    // A network return: a pending back-off wait ends now.
    void skipBackoff();

private:
    enum class PostOutcome { next, blockConversation, endPass };

    QCoro::Task<void> start();
    QCoro::Task<void> restore();

    std::optional<ChatApi> api() const;
    // The client, or a failure that is no ApiException.
    ChatApi requireApi() const;
    std::shared_ptr<CollabStore> store() const;
    TransferController *transfers() const;
    std::optional<QString> actorId() const;
    QCoro::Task<std::optional<Conversation>> fetchConversation(QString conversationId);
    QCoro::Task<void> report(ChatApi api, QString conversationId, qint64 seq);

    // Outbox steps.
    void scheduleDrain();
    QCoro::Task<void> drainOnce();
    QCoro::Task<PostOutcome> post(ChatApi api, OutboxEntry entry);
    PostOutcome refused(const OutboxEntry &entry, const ApiException &error);
    std::optional<OutboxEntry> resolveAttachments(const OutboxEntry &entry);
    std::optional<OutboxEntry> entry(const QString &clientMessageId) const;
    // Applies `act` (retry or cancel) to the entry's unfinished uploads; none without the entry.
    std::optional<OutboxEntry>
    forUnfinishedTransfers(const QString &clientMessageId,
                           void (TransferController::*act)(const QString &));
    void update(const OutboxEntry &entry);
    void persist(const OutboxEntry &entry);
    QCoro::Task<void> sent(OutboxEntry entry, Message message);
    QCoro::Task<void> dropOutbox(QString clientMessageId);

    // Sync engine steps. A loop is stale once its generation is superseded or the build ended.
    struct QueuedFrame
    {
        QString data;
        quint64 epoch = 0;
        quint64 loop = 0;
    };
    bool staleLoop(quint64 loop) const;
    QCoro::Task<void> runLoop(quint64 loop);
    // True when the loop goes on to its back-off.
    bool survives(std::exception_ptr failure, quint64 loop);
    QCoro::Task<void> catchUp(quint64 loop);
    QCoro::Task<std::optional<qint64>> head(ChatApi api, quint64 loop);
    QCoro::Task<void> listen(quint64 loop);
    void received(const SseFrame &frame, quint64 loop);
    QCoro::Task<void> applyQueued();
    QCoro::Task<void> applyFrame(ChatEvent event);
    QCoro::Task<void> apply(ChatEvent event, bool live);
    // Writes the batch to the cache, then to the state, then tells the bus and the listener.
    // With `remember` its last number becomes the applied one, in the same cache write.
    QCoro::Task<void> commit(ChatBatch batch, bool remember);
    QCoro::Task<void> rememberSeq(qint64 seq, bool reset = false);
    QCoro::Task<void> resetChat(std::optional<qint64> lastSeq);
    QCoro::Task<void> backoff();
    void closeStream();
    void refreshStatus();

    ProviderContainer &m_container;
    std::optional<qint64> m_appliedSeq;
    bool m_draining = false;
    bool m_drainAgain = false;
    AppTimer m_retryTimer;

    quint64 m_loopGeneration = 0;
    int m_attempt = 0;
    bool m_running = false;
    bool m_ended = false;
    std::unique_ptr<ChatEventStream> m_stream;
    std::shared_ptr<Completion> m_listenDone;
    std::shared_ptr<Completion> m_backoffDone;
    AppTimer m_backoffTimer;
    QList<QueuedFrame> m_applyQueue;
    bool m_applying = false;
    // What writing one applied event to the cache costs, in nanoseconds, as last measured.
    qint64 m_writeCost = ApplyBudget::firstWriteCost;
    quint64 m_applyEpoch = 0;
};

// Newest update first.
QList<Conversation> sortedByUpdate(QList<Conversation> conversations);

extern const ControllerProvider<ChatController> chatControllerProvider;

} // namespace halvestra
