#include "features/chat/outbox/chat_outbox.h"

#include "features/chat/chat_api.h"
#include "features/chat/chat_controller.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/files/transfer_controller.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace halvestra {

namespace {

constexpr std::chrono::seconds retryDelay(5);
// Server errors and 429 a message may meet before it is marked failed.
constexpr qint64 attemptLimit = 3;
const QString fileMissing = QStringLiteral("CLIENT_FILE_MISSING");

OutgoingMessage outgoingOf(const OutboxEntry &entry)
{
    OutgoingMessage message;
    message.conversationId = entry.conversationId;
    message.clientMessageId = entry.clientMessageId;
    message.text = entry.text;
    for (const OutboxAttachment &attachment : entry.attachments)
        message.attachmentNodeIds.append(attachment.nodeId.value_or(QString()));
    message.threadRootId = entry.threadRootId;
    message.alsoInConversation = entry.alsoInConversation;
    message.voice = entry.voice;
    return message;
}

// The uploads of attachments not finished yet; a retry restarts them and a discard cancels
// them, while finished uploads stay where they are.
QStringList unfinishedTransfers(const OutboxEntry &entry)
{
    QStringList transferIds;
    for (const OutboxAttachment &attachment : entry.attachments) {
        if (!attachment.nodeId && attachment.transferId)
            transferIds.append(*attachment.transferId);
    }
    return transferIds;
}

OutboxEntry failedWith(const OutboxEntry &entry, const std::optional<QString> &code)
{
    OutboxChanges changes;
    changes.failed = true;
    changes.failureCode = code;
    return entry.copyWith(changes);
}

} // namespace

ChatOutbox::ChatOutbox(ProviderContainer &container, ChatController &chat)
    : m_container(container)
    , m_chat(chat)
{}

ChatOutbox::~ChatOutbox() = default;

void ChatOutbox::end()
{
    m_retryTimer.cancel();
}

void ChatOutbox::transfersChanged()
{
    const auto &outbox = m_chat.state().outbox;
    if (std::any_of(outbox.begin(), outbox.end(), [](const OutboxEntry &e) { return !e.failed; }))
        unawaited(drain(), ignoreTaskError);
}

TransferController *ChatOutbox::transfers() const
{
    return m_container.read(transferControllerProvider);
}

QCoro::Task<void> ChatOutbox::send(QString conversationId, QList<OutboxAttachment> attachments,
                                   OutgoingContent content)
{
    OutboxEntry queued;
    queued.clientMessageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    queued.conversationId = conversationId;
    queued.text = content.text;
    queued.attachments = attachments;
    queued.createdAt = ChatTime::fromDateTime(m_container.read(appClockProvider)->now());
    queued.threadRootId = content.threadRootId;
    queued.alsoInConversation = content.threadRootId && content.alsoInConversation;
    queued.voice = content.voice;
    queued.mentions = content.mentions;
    const AliveGuard g = m_chat.guard();
    // Nothing is queued that the cache does not hold: a crash must not lose what the user wrote.
    std::optional<QString> notSaved;
    QCoro::Task<void> saving;
    try {
        saving = m_container.read(collabStoreProvider)->saveOutbox(queued);
    } catch (...) {
        notSaved = describeError(std::current_exception());
    }
    if (!notSaved) {
        try {
            co_await std::move(saving);
        } catch (...) {
            notSaved = describeError(std::current_exception());
        }
    }
    if (notSaved)
        throw OutboxNotSavedException(*notSaved);
    // A controller disposed meanwhile leaves the row to the next build, which restores it.
    if (!g)
        co_return;
    QList<OutboxEntry> outbox = m_chat.state().outbox;
    outbox.append(queued);
    m_chat.setOutbox(outbox);
    unawaited(drain(), ignoreTaskError);
}

std::optional<OutboxEntry>
ChatOutbox::forUnfinishedTransfers(const QString &clientMessageId,
                                   void (TransferController::*act)(const QString &))
{
    const auto found = entry(clientMessageId);
    if (!found)
        return std::nullopt;
    TransferController *queue = transfers();
    for (const QString &transferId : unfinishedTransfers(*found))
        (queue->*act)(transferId);
    return found;
}

QCoro::Task<void> ChatOutbox::retry(QString clientMessageId)
{
    const auto found = forUnfinishedTransfers(clientMessageId, &TransferController::retry);
    if (!found)
        co_return;
    OutboxChanges changes;
    changes.failed = false;
    changes.attempts = 0;
    update(found->copyWith(changes));
    unawaited(drain(), ignoreTaskError);
}

QCoro::Task<void> ChatOutbox::discard(QString clientMessageId)
{
    if (!forUnfinishedTransfers(clientMessageId, &TransferController::cancel))
        co_return;
    co_await drop(clientMessageId);
}

QCoro::Task<void> ChatOutbox::drain()
{
    if (m_draining) {
        m_drainAgain = true;
        co_return;
    }
    m_draining = true;
    const AliveGuard g = m_chat.guard();
    QCoro::Task<void> pass;
    bool again = true;
    while (again) {
        m_drainAgain = false;
        pass = drainOnce();
        try {
            co_await std::move(pass);
        } catch (...) {
            if (g)
                m_draining = false;
            throw; // the next trigger starts a fresh drain
        }
        if (!g)
            co_return;
        again = m_drainAgain;
    }
    m_draining = false;
}

void ChatOutbox::scheduleDrain()
{
    m_retryTimer.cancel();
    m_retryTimer = m_container.read(appClockProvider)->singleShot(retryDelay, [this] {
        if (m_chat.isAlive())
            unawaited(drain(), ignoreTaskError);
    });
}

// Within a conversation the order holds while an entry waits for its upload or for a retry; an
// entry that failed for good never holds back the ones after it.
QCoro::Task<void> ChatOutbox::drainOnce()
{
    const auto chat = m_chat.api();
    if (!chat || !m_chat.isAlive())
        co_return;
    const AliveGuard g = m_chat.guard();
    // Entries added during the pass wait for the next one.
    const QList<OutboxEntry> queued = m_chat.state().outbox;
    QSet<QString> blocked;
    std::optional<OutboxEntry> current;
    QCoro::Task<PostOutcome> posting;
    PostOutcome outcome = PostOutcome::next;
    for (const OutboxEntry &candidate : queued) {
        if (!g)
            co_return;
        if (blocked.contains(candidate.conversationId))
            continue;
        current = entry(candidate.clientMessageId);
        if (!current || current->failed)
            continue;
        current = resolveAttachments(*current);
        if (!current) {
            blocked.insert(candidate.conversationId);
            continue;
        }
        if (current->failed)
            continue;
        posting = post(*chat, *current);
        outcome = co_await std::move(posting);
        if (outcome == PostOutcome::endPass)
            co_return;
        if (outcome == PostOutcome::blockConversation)
            blocked.insert(candidate.conversationId);
    }
}

QCoro::Task<ChatOutbox::PostOutcome> ChatOutbox::post(ChatApi api, OutboxEntry entry)
{
    const AliveGuard g = m_chat.guard();
    Message stored;
    std::optional<ApiException> failure;
    auto posting = api.sendMessage(outgoingOf(entry));
    try {
        stored = co_await std::move(posting);
    } catch (const ApiException &error) {
        failure = error;
    }
    // A rebuild drops the answer; the row stays until the PBX's copy arrives, and a later pass
    // posts it again under the same client id, which the PBX keeps once.
    if (!g)
        co_return PostOutcome::endPass;
    if (failure)
        co_return refused(entry, *failure);
    auto applying = sent(entry, stored);
    try {
        co_await std::move(applying);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!g)
        co_return PostOutcome::endPass;
    if (failure)
        co_return refused(entry, *failure);
    co_return PostOutcome::next;
}

ChatOutbox::PostOutcome ChatOutbox::refused(const OutboxEntry &entry, const ApiException &error)
{
    const int status = error.statusCode();
    // A rejected sign-in is the collaboration link's to handle; nothing is marked.
    if (status == 401)
        return PostOutcome::endPass;
    // No answer: everything waits for the next pass.
    if (status == 0) {
        scheduleDrain();
        return PostOutcome::endPass;
    }
    if (status >= 500 || status == 429) {
        OutboxChanges changes;
        changes.attempts = entry.attempts + 1;
        changes.failed = *changes.attempts >= attemptLimit;
        if (*changes.failed)
            changes.failureCode = error.code();
        update(entry.copyWith(changes));
        if (!*changes.failed)
            scheduleDrain();
        return PostOutcome::blockConversation;
    }
    update(failedWith(entry, error.code()));
    return PostOutcome::next;
}

std::optional<OutboxEntry> ChatOutbox::resolveAttachments(const OutboxEntry &entry)
{
    if (std::all_of(entry.attachments.begin(), entry.attachments.end(),
                    [](const OutboxAttachment &attachment) { return attachment.nodeId; }))
        return entry;
    const TransferList list = transfers()->state();
    QList<OutboxAttachment> resolved;
    for (OutboxAttachment attachment : entry.attachments) {
        if (!attachment.nodeId) {
            const auto transfer = std::find_if(list.begin(), list.end(), [&](const Transfer &t) {
                return attachment.transferId && t.id == *attachment.transferId;
            });
            if (transfer == list.end()) {
                const OutboxEntry missing = failedWith(entry, fileMissing);
                update(missing);
                return missing;
            }
            switch (transfer->status) {
            case FileTransferStatus::queued:
            case FileTransferStatus::running:
            case FileTransferStatus::waiting:
                return std::nullopt;
            case FileTransferStatus::failed: {
                const OutboxEntry failed = failedWith(
                    entry, transfer->failure ? std::optional<QString>(transfer->failure->code)
                                             : std::nullopt);
                update(failed);
                return failed;
            }
            case FileTransferStatus::done:
                attachment.nodeId = transfer->nodeId;
                break;
            }
        }
        resolved.append(attachment);
    }
    OutboxChanges changes;
    changes.attachments = resolved;
    const OutboxEntry ready = entry.copyWith(changes);
    update(ready);
    return ready;
}

std::optional<OutboxEntry> ChatOutbox::entry(const QString &clientMessageId) const
{
    for (const OutboxEntry &queued : m_chat.state().outbox) {
        if (queued.clientMessageId == clientMessageId)
            return queued;
    }
    return std::nullopt;
}

// Only an entry still in the outbox is written: one discarded or sent meanwhile must not come
// back from the cache at the next start.
void ChatOutbox::update(const OutboxEntry &changed)
{
    if (!m_chat.isAlive() || !entry(changed.clientMessageId))
        return;
    QList<OutboxEntry> outbox = m_chat.state().outbox;
    for (OutboxEntry &queued : outbox) {
        if (queued.clientMessageId == changed.clientMessageId)
            queued = changed;
    }
    m_chat.setOutbox(outbox);
    persist(changed);
}

void ChatOutbox::persist(const OutboxEntry &changed)
{
    // The state is authoritative for the run; a lost update only costs a retry after a restart.
    try {
        unawaited(m_container.read(collabStoreProvider)->saveOutbox(changed), ignoreTaskError);
    } catch (...) {
    }
}

QCoro::Task<void> ChatOutbox::sent(OutboxEntry entry, Message message)
{
    const AliveGuard g = m_chat.guard();
    TransferController *queue = transfers();
    for (const OutboxAttachment &attachment : entry.attachments) {
        if (attachment.transferId)
            queue->dismiss(*attachment.transferId);
    }
    // The row leaves the cache first; the entry leaves the list with the PBX's copy arriving, in
    // one change, so the sent message is never missing from both while the cache writes.
    auto removing = removeRow(entry.clientMessageId);
    co_await std::move(removing);
    if (!g)
        co_return;
    auto arriving = m_chat.messageArrived(message, false);
    co_await std::move(arriving);
    if (!g || !this->entry(entry.clientMessageId))
        co_return;
    auto dropping = drop(entry.clientMessageId);
    co_await std::move(dropping);
}

QCoro::Task<void> ChatOutbox::drop(QString clientMessageId)
{
    if (!m_chat.isAlive())
        co_return;
    QList<OutboxEntry> outbox = m_chat.state().outbox;
    outbox.removeIf(
        [&](const OutboxEntry &queued) { return queued.clientMessageId == clientMessageId; });
    m_chat.setOutbox(outbox);
    auto removing = removeRow(std::move(clientMessageId));
    co_await std::move(removing);
}

QCoro::Task<void> ChatOutbox::removeRow(QString clientMessageId)
{
    std::shared_ptr<CollabStore> cache;
    try {
        cache = m_container.read(collabStoreProvider);
    } catch (...) {
        co_return;
    }
    auto removing = cache->removeOutbox(clientMessageId);
    try {
        co_await std::move(removing);
    } catch (...) {
        // A row left behind is posted again at the next start; the PBX keeps one copy.
    }
}

} // namespace halvestra
