#pragma once

#include "features/chat/outbox/outbox_entry.h"
#include "runtime/clock/app_clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvestra {

class ApiException;
class ChatApi;
class ChatController;
class ProviderContainer;
class TransferController;
struct Message;
struct OutgoingContent;

// The messages the user wrote and the PBX has not stored yet. The entries are part of the chat
// controller's state, so the list shows them; this part saves them first, posts them in order
// per conversation once their uploads are done, and retries on its own timer. It lives as long
// as its controller, whose guard its work checks.
class ChatOutbox : public QObject
{
    Q_OBJECT
public:
    ChatOutbox(ProviderContainer &container, ChatController &chat);
    ~ChatOutbox() override;

    // Completes once the entry is committed to the cache and queued, and throws
    // OutboxNotSavedException when the cache refuses it.
    QCoro::Task<void> send(QString conversationId, QList<OutboxAttachment> attachments,
                           OutgoingContent content);
    QCoro::Task<void> retry(QString clientMessageId);
    QCoro::Task<void> discard(QString clientMessageId);
    // One pass at a time; a trigger during a pass runs another pass after it.
    QCoro::Task<void> drain();
    // The transfer queue changed: pending entries may be ready now.
    void transfersChanged();
    // The controller's build is over: no retry timer fires any more.
    void end();

    std::optional<OutboxEntry> entry(const QString &clientMessageId) const;
    // Takes the entry out of the list and the cache.
    QCoro::Task<void> drop(QString clientMessageId);

private:
    enum class PostOutcome { next, blockConversation, endPass };

    void scheduleDrain();
    QCoro::Task<void> drainOnce();
    QCoro::Task<PostOutcome> post(ChatApi api, OutboxEntry entry);
    PostOutcome refused(const OutboxEntry &entry, const ApiException &error);
    std::optional<OutboxEntry> resolveAttachments(const OutboxEntry &entry);
    // Applies `act` (retry or cancel) to the entry's unfinished uploads; none without the entry.
    std::optional<OutboxEntry>
    forUnfinishedTransfers(const QString &clientMessageId,
                           void (TransferController::*act)(const QString &));
    void update(const OutboxEntry &entry);
    void persist(const OutboxEntry &entry);
    QCoro::Task<void> sent(OutboxEntry entry, Message message);
    // Takes the entry's row out of the cache; a row that stays is posted again at the next
    // start.
    QCoro::Task<void> removeRow(QString clientMessageId);
    TransferController *transfers() const;

    ProviderContainer &m_container;
    ChatController &m_chat;
    bool m_draining = false;
    bool m_drainAgain = false;
    AppTimer m_retryTimer;
};

} // namespace halvestra
