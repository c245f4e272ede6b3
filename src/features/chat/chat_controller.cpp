/*
 * Keeps the conversation list, the outbox and the link in one ChatState, and carries user actions
 * and chat events into that state, the local cache and the bus. After begin(), the cache is
 * restored first; then the sync engine resumes if the app is in the foreground, and the outbox is
 * drained. Actions such as rename() ask the PBX first and apply its answer through upsert(),
 * remove() or the message methods, while batches of events go through commit(). m_appliedSeq tells
 * how far events were taken in and m_durableSeq how far the cache holds them; a failed numbered
 * write sets the first back to the second and blocks numbered writes until resumeWrites(). The
 * controller can end during a wait, so coroutines that use members afterwards take an AliveGuard
 * before it and test it after.
 */
#include "features/chat/chat_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/chat_api.h"
#include "features/chat/chat_bus.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/chat_pages.h"
#include "features/chat/chat_typing_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/conversation_updates.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/sync/chat_batch.h"
#include "features/chat/sync/chat_sync_engine.h"
#include "features/files/transfer_controller.h"
#include "platform/api/api_exception.h"
#include "platform/foreground/app_foreground.h"
#include "platform/network/network_watch.h"
#include "runtime/async/unawaited.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace halvestra {

namespace {

// Cache key of the last event number, stored as decimal text; restore() reads it, while commit(),
// rememberSeq() and resetChat() write it.
const QString lastSeqKey = QStringLiteral("chat.lastSeq");

// Missing, malformed or overflowing text gives none rather than 0, so "no number yet" stays
// distinct from a real one: "41" gives 41, while "4x" and an empty text give none.
std::optional<qint64> parsedSeq(const std::optional<QString> &text)
{
    bool number = false;
    const qint64 seq = text ? text->toLongLong(&number) : 0;
    return number ? std::optional<qint64>(seq) : std::nullopt;
}

} // namespace

// Newest first. Equal times count as in order and keep their places: times 9, 7, 7 return
// untouched, and 7, 9, 7 become 9, 7, 7 with the two sevens in their former order.
QList<Conversation> sortedByUpdate(QList<Conversation> conversations)
{
    const auto newer = [](const Conversation &a, const Conversation &b) {
        return a.updatedAt > b.updatedAt;
    };
    // The common case of a live message: its conversation moves to the front it is already at.
    if (std::is_sorted(conversations.cbegin(), conversations.cend(), newer))
        return conversations;
    std::stable_sort(conversations.begin(), conversations.end(), newer);
    return conversations;
}

// Construction alone restores nothing; the provider also hands out a controller without begin()
// when chat cannot run.
ChatController::ChatController(ProviderContainer &container)
    : m_container(container)
    , m_sync(std::make_unique<ChatSyncEngine>(container, *this))
    , m_outbox(std::make_unique<ChatOutbox>(container, *this))
{}

// Defined here because the unique_ptr members need the full types of ChatSyncEngine and ChatOutbox
// to delete them.
ChatController::~ChatController() = default;

// The queued call has the controller as its context, so Qt drops it if the controller is destroyed
// before the event loop gets there.
void ChatController::begin()
{
    // Start-up paints first: the cache is read after the current work.
    QMetaObject::invokeMethod(
        this, [this] { unawaited(start(), ignoreTaskError); }, Qt::QueuedConnection);
}

// Runs on dispose, and only for a controller that was begun: the provider registers it after its
// availability check.
void ChatController::end()
{
    m_sync->end();
    m_outbox->end();
}

QCoro::Task<void> ChatController::start()
{
    // The restore must finish before sync and outbox run: it replaces the lists in the state with
    // the cached ones, which would undo newer changes, and it supplies the event number and the
    // unsent messages.
    const AliveGuard g = guard();
    auto restoring = restore();
    co_await std::move(restoring);
    if (!g)
        co_return;
    // In the background the engine stays as it is; the foreground listener in the provider resumes
    // it later.
    if (m_container.read(appForegroundProvider)->state())
        m_sync->resume();
    // A failed pass is retried by the next trigger.
    unawaited(m_outbox->drain(), ignoreTaskError);
}

// Each part is read on its own: a failed read of one never costs the others, so unsent messages
// are restored and sent whatever else the cache lost.
QCoro::Task<void> ChatController::restore()
{
    const AliveGuard g = guard();
    std::shared_ptr<CollabStore> cache;
    try {
        cache = store();
    } catch (...) {
        co_return; // no cache on this machine: a first start
    }
    // None in the two lists means the read failed and leaves that part of the state alone. An
    // empty list is a real answer and replaces it.
    std::optional<QList<Conversation>> conversations;
    std::optional<QList<OutboxEntry>> outbox;
    std::optional<QString> lastSeq;
    auto readingConversations = cache->conversations();
    try {
        conversations = co_await std::move(readingConversations);
    } catch (...) {
    }
    auto readingOutbox = cache->outbox();
    try {
        outbox = co_await std::move(readingOutbox);
    } catch (...) {
    }
    auto readingSeq = cache->read(lastSeqKey);
    try {
        lastSeq = co_await std::move(readingSeq);
    } catch (...) {
    }
    // One test after the three reads is enough, because until here only locals and the shared
    // cache pointer are used.
    if (!g)
        co_return;
    m_appliedSeq = parsedSeq(lastSeq);
    // The number came from the cache, so what is applied and what is durable start out equal.
    m_durableSeq = m_appliedSeq;
    ChatState next = state();
    if (conversations) {
        next.conversations = *conversations;
        // An empty cached list does not count as loaded, so a failed refresh or an offline link
        // can still show as a failure.
        next.loaded = !conversations->isEmpty();
    }
    if (outbox)
        next.outbox = *outbox;
    setState(next);
}

// None without a collaboration client. Work such as refreshConversations() or markRead() then
// returns quietly, whereas user actions go through requireApi().
std::optional<ChatApi> ChatController::api() const
{
    auto client = m_container.read(collaborationClientProvider);
    return client ? std::optional<ChatApi>(ChatApi(std::move(client))) : std::nullopt;
}

// For actions whose caller must learn that nothing was done: the exception leaves through the
// awaited task.
ChatApi ChatController::requireApi() const
{
    auto chat = api();
    if (!chat)
        throw std::runtime_error("chat is not available: there is no collaboration client");
    return *chat;
}

// The batch is computed from the state as it is now; commit() later applies it to the state of
// that moment.
ChatBatch ChatController::newBatch() const
{
    return ChatBatch(state(), actorId());
}

QCoro::Task<void> ChatController::resetChat(std::optional<qint64> lastSeq)
{
    // The cache is cleared before the numbers and the list change, so a failed clearing throws
    // with both still in place. The outbox in the state is left alone.
    const AliveGuard g = guard();
    const auto cache = store();
    auto clearing = cache->clearChatCache();
    co_await std::move(clearing);
    if (!g)
        co_return;
    QCoro::Task<void> writing;
    if (lastSeq) {
        // The reset flag lets the number go down, which rememberSeq() otherwise refuses.
        writing = rememberSeq(*lastSeq, true);
    } else {
        m_appliedSeq.reset();
        m_durableSeq.reset();
        writing = cache->write(lastSeqKey, std::nullopt);
    }
    co_await std::move(writing);
    if (!g)
        co_return;
    ChatState next = state();
    next.conversations.clear();
    setState(next);
}

// Sets the number in memory first, then in the cache, and counts it as durable only once written.
// With 50 applied, a call with 42 keeps 50, but the same call with reset gives 42.
QCoro::Task<void> ChatController::rememberSeq(qint64 seq, bool reset)
{
    // A batch whose write failed has yet to be fetched again; moving the number on now would skip
    // its events.
    if (m_writeFailure)
        std::rethrow_exception(m_writeFailure);
    // Only a reset lowers the number: a catch-up page older than a live frame still queued from
    // the previous stream would otherwise let that message arrive, and notify, a second time.
    const qint64 next = reset || !m_appliedSeq ? seq : std::max(*m_appliedSeq, seq);
    m_appliedSeq = next;
    std::shared_ptr<CollabStore> cache;
    try {
        cache = store();
    } catch (...) {
        co_return;
    }
    const AliveGuard g = guard();
    auto writing = cache->write(lastSeqKey, QString::number(next));
    try {
        co_await std::move(writing);
    } catch (...) {
        // The number in memory serves until the next start.
        co_return;
    }
    // Writes may finish out of order: if 50 is already durable when the write of 48 ends, 50
    // stays. A reset is taken as it is.
    if (g)
        m_durableSeq = reset ? next : std::max(m_durableSeq.value_or(next), next);
}

// Writes a batch to the cache, then shows and announces it. With remember, the batch's event
// number is stored too; with showAtOnce, the state changes before the write has finished. A failed
// write is rethrown to the caller, and nothing is announced.
QCoro::Task<void> ChatController::commit(ChatBatch batch, bool remember, bool showAtOnce)
{
    if (batch.isEmpty() || !isAlive())
        co_return;
    // Only numbered batches are held back; an arrival from messageArrived() carries no number
    // forward and still passes.
    if (remember && m_writeFailure)
        std::rethrow_exception(m_writeFailure);
    const AliveGuard g = guard();
    const auto bus = m_container.read(chatBusProvider);
    const auto listener = m_container.read(chatMessageListenerProvider);
    const auto cache = store();
    ChatCacheWrite changes = batch.cacheWrite();
    // The conversations this write covers: success takes them off m_unsavedConversations, failure
    // puts them on it.
    QSet<QString> written;
    for (const Conversation &conversation : std::as_const(changes.conversations))
        written.insert(conversation.id);
    // Rows a failed write left behind in the state only go with this one.
    for (const QString &id : std::as_const(m_unsavedConversations)) {
        if (written.contains(id))
            continue;
        // The row is taken from the state as it is now, not as it was when its write failed. A
        // conversation no longer in the list adds nothing.
        if (const auto conversation = state().byId(id)) {
            changes.conversations.append(*conversation);
            written.insert(id);
        }
    }
    // Only a reset lowers the number (rememberSeq).
    std::optional<qint64> applied;
    if (remember && batch.lastSeq()) {
        // The number goes into the same write as the rows it covers. With 50 applied, a batch that
        // ends at 47 stores 50 again.
        applied = std::max(m_appliedSeq.value_or(*batch.lastSeq()), *batch.lastSeq());
        changes.values.append({lastSeqKey, QString::number(*applied)});
    }
    // The write goes to the cache's own thread; the bus and the notices wait until it is
    // written, and so does the state unless it shows the batch at once.
    auto saving = cache->saveChanges(std::move(changes));
    // If the write fails after this, the shown rows stay in the state, and writeFailed() marks
    // their conversations for the next write.
    if (showAtOnce)
        setState(batch.appliedTo(state()));
    // Set before the wait, so a second commit that starts meanwhile builds on this number and not
    // on the older one.
    if (applied)
        m_appliedSeq = applied;
    try {
        co_await std::move(saving);
    } catch (...) {
        // The members are touched only if the controller still lives, but the caller gets the
        // exception either way.
        if (g)
            writeFailed(std::current_exception(), written, applied.has_value());
        throw;
    }
    if (!g)
        co_return;
    if (applied)
        m_durableSeq = std::max(m_durableSeq.value_or(*applied), *applied);
    m_unsavedConversations.subtract(written);
    // The state is read anew here, since other changes may have come in during the write.
    if (!showAtOnce)
        setState(batch.appliedTo(state()));
    for (const ChatBatch::Announcement &announcement : batch.announcements()) {
        // publish() runs its listeners at once, and one of them may end the controller, so this is
        // tested before each announcement.
        if (!isAlive())
            co_return;
        const Message &message = announcement.message;
        // Typing ends before the message is published, so listeners do not see the author still
        // typing next to the finished message.
        if (announcement.typingEnded)
            m_container.read(chatTypingProvider)
                ->stopped(message.conversationId, message.author.id);
        bus->publish(MessageChanged{message.conversationId, message});
        // Without a notice, the message reaches the open views through the bus but notifies
        // nobody.
        if (announcement.notice)
            listener->onIncomingMessage(message, announcement.notice);
    }
}

// Records what a failed write left out of the cache. A batch without a number needs only its
// conversations marked, as it moved no number that must go back.
void ChatController::writeFailed(std::exception_ptr failure, const QSet<QString> &conversations,
                                 bool numbered)
{
    m_unsavedConversations.unite(conversations);
    if (!numbered)
        return;
    // The events from the last written number on are fetched again; until the sync engine
    // starts that pass, nothing moves the number past what the cache holds.
    m_writeFailure = failure;
    // With 40 durable and 46 applied, the number returns to 40, so the events after 40 count as
    // not applied. If nothing was ever written, it becomes none.
    m_appliedSeq = m_durableSeq;
}

// Ends the block that makes commit() and rememberSeq() throw the stored failure. Call it only when
// fetching starts again from m_appliedSeq; earlier, a later event could carry the number past the
// lost ones.
void ChatController::resumeWrites()
{
    m_writeFailure = nullptr;
}

// Can throw. Callers that can do without the cache, such as upsert() and rememberSeq(), catch
// that; the others let it end the call.
std::shared_ptr<CollabStore> ChatController::store() const
{
    return m_container.read(collabStoreProvider);
}

// None until the collaboration status names an actor; messageArrived() then treats a message as
// somebody else's.
std::optional<QString> ChatController::actorId() const
{
    const auto &status = m_container.read(collaborationProvider)->state().status;
    if (!status || !status->actor)
        return std::nullopt;
    return status->actor->id;
}

// Changes the state only; nothing is written to the cache here.
void ChatController::setOutbox(QList<OutboxEntry> outbox)
{
    ChatState next = state();
    next.outbox = std::move(outbox);
    setState(next);
}

void ChatController::setLink(ChatLink link)
{
    if (!isAlive())
        return;
    // Being offline is a failure only while there is no list to show. With a restored list, the
    // link changes and the failure flag stays as it was.
    const bool failedWanted = link == ChatLink::offline && !state().loaded;
    if (state().link == link && state().failed == failedWanted)
        return;
    ChatState next = state();
    next.link = link;
    // The link only ever raises the failure; a list or an upsert clears it.
    if (failedWanted)
        next.failed = true;
    setState(next);
}

// The state changes at once and the cache write is a best effort whose errors are dropped. No
// member is used after the wait, so no guard is taken.
QCoro::Task<void> ChatController::upsert(Conversation conversation)
{
    if (!isAlive())
        co_return;
    ChatState next = state();
    next.conversations = mergedConversations(next.conversations, {conversation});
    // Even a single conversation counts as a loaded list, so going offline afterwards raises no
    // failure.
    next.loaded = true;
    next.failed = false;
    setState(next);
    // The state stays authoritative for the run; the PBX gives the conversation again.
    std::shared_ptr<CollabStore> cache;
    try {
        cache = store();
    } catch (...) {
        co_return;
    }
    QList<Conversation> saved;
    saved.append(conversation);
    auto saving = cache->saveConversations(saved);
    try {
        co_await std::move(saving);
    } catch (...) {
    }
}

QCoro::Task<void> ChatController::remove(QString conversationId)
{
    if (!isAlive())
        co_return;
    const AliveGuard g = guard();
    const auto bus = m_container.read(chatBusProvider);
    // Fetched before the state changes, so if there is no cache the call throws with the list
    // untouched.
    const auto cache = store();
    ChatState next = state();
    next.conversations.removeIf(
        [&](const Conversation &conversation) { return conversation.id == conversationId; });
    setState(next);
    // The ids are collected first, because the outbox in the state may be replaced while the drops
    // below are awaited.
    QStringList unsent;
    for (const OutboxEntry &queued : state().outbox) {
        if (queued.conversationId == conversationId)
            unsent.append(queued.clientMessageId);
    }
    QCoro::Task<void> dropping;
    for (const QString &clientMessageId : std::as_const(unsent)) {
        dropping = m_outbox->drop(clientMessageId);
        co_await std::move(dropping);
        if (!g)
            co_return;
    }
    auto deleting = cache->deleteConversation(conversationId);
    co_await std::move(deleting);
    if (!g)
        co_return;
    // Announced last, when the conversation has left the state and the cache and its unsent
    // messages are dropped.
    bus->publish(ConversationGone{conversationId});
}

QCoro::Task<void> ChatController::refreshConversations()
{
    const auto chat = api();
    if (!chat)
        co_return;
    const AliveGuard g = guard();
    const auto cache = store();
    ConversationPage page;
    std::optional<ApiException> failure;
    auto fetching = chat->conversations();
    try {
        page = co_await std::move(fetching);
    } catch (const ApiException &error) {
        // Kept for later, because the state may be touched only after the guard test below.
        failure = error;
    }
    if (!g)
        co_return;
    // A failed refresh keeps the list that is shown: the failure flag is set only if nothing was
    // loaded, and status code 0 also puts the link offline.
    if (failure) {
        if (!state().loaded) {
            ChatState next = state();
            next.failed = true;
            setState(next);
        }
        if (failure->statusCode() == 0)
            setLink(ChatLink::offline);
        co_return;
    }
    // The first page replaces the list: later pages come back when they are loaded again.
    ChatState next = state();
    next.conversations = sortedByUpdate(page.items);
    next.loaded = true;
    next.failed = false;
    next.nextCursor = page.nextCursor;
    setState(next);
    auto saving = cache->saveConversations(page.items);
    co_await std::move(saving);
}

QCoro::Task<void> ChatController::loadMoreConversations()
{
    const auto chat = api();
    // No cursor means there is no further page, and loadingMore keeps a second call from fetching
    // the same page.
    if (!state().nextCursor || !chat || state().loadingMore)
        co_return;
    const AliveGuard g = guard();
    const auto cache = store();
    const QString cursor = *state().nextCursor;
    ChatState loading = state();
    // Set before the first wait, so calls made during the fetch already see it.
    loading.loadingMore = true;
    setState(loading);
    ConversationPage page;
    bool fetched = false;
    auto fetching = chat->conversations(cursor);
    try {
        page = co_await std::move(fetching);
        fetched = true;
    } catch (const ApiException &) {
    }
    if (!g)
        co_return;
    // Taken from the current state, not from the copy above, to keep what changed during the
    // fetch. The page is then merged, where a refresh would replace the list.
    ChatState next = state();
    next.loadingMore = false;
    if (!fetched) {
        setState(next); // the cursor stays for a later attempt
        co_return;
    }
    next.conversations = mergedConversations(next.conversations, page.items);
    next.nextCursor = page.nextCursor;
    setState(next);
    auto saving = cache->saveConversations(page.items);
    co_await std::move(saving);
}

// Gives none without a client and throws when the request fails. If the controller ended during
// the fetch, the conversation is still returned but not stored.
QCoro::Task<std::optional<Conversation>> ChatController::fetchConversation(QString conversationId)
{
    const auto chat = api();
    if (!chat)
        co_return std::nullopt;
    const AliveGuard g = guard();
    auto fetching = chat->conversation(conversationId);
    const Conversation conversation = co_await std::move(fetching);
    if (g)
        co_await upsert(conversation);
    co_return conversation;
}

// The PBX is asked first: if it refuses, the exception leaves here and the conversation stays in
// the list with its unsent messages.
QCoro::Task<void> ChatController::leave(QString conversationId)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto leaving = chat.leave(conversationId);
    co_await std::move(leaving);
    if (g)
        co_await remove(conversationId);
}

QCoro::Task<void> ChatController::rename(QString conversationId, QString title,
                                         qint64 expectedVersion)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto updating = chat.updateConversation(conversationId, title, std::nullopt, expectedVersion);
    const Conversation updated = co_await std::move(updating);
    if (g)
        co_await upsert(updated);
}

// Unlike rename(), this passes no expected version. The conversation in the PBX's reply is stored,
// not the level that was asked for.
QCoro::Task<void> ChatController::setNotifyLevel(QString conversationId, NotifyLevel level)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto updating = chat.updateConversation(conversationId, std::nullopt, level, std::nullopt);
    const Conversation updated = co_await std::move(updating);
    if (g)
        co_await upsert(updated);
}

QCoro::Task<void> ChatController::addMember(QString conversationId, QString actorId)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto adding = chat.addMember(conversationId, actorId);
    co_await std::move(adding);
    // The member count and version come with the conversation itself.
    if (g)
        co_await fetchConversation(conversationId);
}

// The follow-up fetch can throw after the member is already removed, so an exception does not
// prove that the removal failed.
QCoro::Task<void> ChatController::removeMember(QString conversationId, QString actorId)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto removing = chat.removeMember(conversationId, actorId);
    co_await std::move(removing);
    if (g)
        co_await fetchConversation(conversationId);
}

QCoro::Task<QList<ForwardResult>> ChatController::forward(Message message, QString clientMessageId,
                                                          std::optional<QString> comment,
                                                          QStringList targetConversationIds)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    ForwardRequest request;
    request.clientMessageId = clientMessageId;
    request.comment = comment;
    request.sourceConversationId = message.conversationId;
    request.sourceMessageId = message.id;
    request.targetConversationIds = targetConversationIds;
    auto forwarding = chat.forward(request);
    const QList<ForwardResult> results = co_await std::move(forwarding);
    // Copies arrive as the user's own, never live: the targets update and nobody is notified.
    QList<Message> copies;
    // A result may hold both a copy and a comment, so three results give up to six messages,
    // applied one after another.
    for (const ForwardResult &result : results) {
        if (result.message)
            copies.append(*result.message);
        if (result.comment)
            copies.append(*result.comment);
    }
    QCoro::Task<void> applying;
    for (const Message &copy : std::as_const(copies)) {
        // Leaves the loop, not the method: the PBX has already forwarded the message, so the
        // caller still gets the results.
        if (!g)
            break;
        applying = messageArrived(copy, false);
        co_await std::move(applying);
    }
    co_return results;
}

QCoro::Task<Conversation> ChatController::openDirect(QString actorId)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    QStringList members;
    members.append(actorId);
    auto creating = chat.createConversation(ConversationKind::direct, members, std::nullopt);
    const Conversation conversation = co_await std::move(creating);
    if (g)
        co_await upsert(conversation);
    // The caller gets the new conversation even if the controller ended meanwhile; only the list
    // then goes without it.
    co_return conversation;
}

QCoro::Task<Conversation> ChatController::createGroup(QString title, QStringList memberActorIds)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto creating = chat.createConversation(ConversationKind::group, memberActorIds, title);
    const Conversation conversation = co_await std::move(creating);
    if (g)
        co_await upsert(conversation);
    co_return conversation;
}

QCoro::Task<void> ChatController::markRead(QString conversationId, qint64 seq)
{
    const auto chat = api();
    const auto conversation = state().byId(conversationId);
    if (!chat || !conversation)
        co_return;
    // Both parts must hold to skip. With the mark at 12 and none unread, a call for 10 does
    // nothing; with 3 unread it goes on, to clear the count.
    if (conversation->lastReadSeq >= seq && conversation->unread == 0)
        co_return;
    const AliveGuard g = guard();
    ConversationChanges changes;
    // An older number clears the count without moving the mark back: at 12, a call for 10 keeps
    // 12.
    changes.lastReadSeq = std::max(conversation->lastReadSeq, seq);
    changes.unread = 0;
    // Shown before the PBX is told, so the unread count clears without waiting for the network.
    co_await upsert(conversation->copyWith(changes));
    if (g)
        co_await report(*chat, conversationId, seq);
}

// Reports even when nothing is unread, a case in which markRead() would return early.
QCoro::Task<void> ChatController::markCallsRead(QString conversationId)
{
    const auto chat = api();
    const auto conversation = state().byId(conversationId);
    if (!chat || !conversation)
        co_return;
    // The same read mark again moves the read time, which clears the missed-call badge.
    co_await report(*chat, conversationId, conversation->lastReadSeq);
}

// The ChatApi is taken by value, so the coroutine holds its own copy throughout the wait.
QCoro::Task<void> ChatController::report(ChatApi api, QString conversationId, qint64 seq)
{
    const AliveGuard g = guard();
    std::optional<ChatTime> readAt;
    auto posting = api.markRead(conversationId, seq);
    try {
        readAt = co_await std::move(posting);
    } catch (const ApiException &) {
        co_return; // the optimistic read mark stays
    }
    if (!readAt || !g)
        co_return;
    // Read again after the wait: the conversation may have changed or left the list, and an older
    // copy would undo that.
    const auto conversation = state().byId(conversationId);
    if (!conversation)
        co_return;
    ConversationChanges changes;
    changes.readAt = readAt;
    co_await upsert(conversation->copyWith(changes));
}

QCoro::Task<Message> ChatController::editMessage(Message message, QString text)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    // The version sent is that of the message the caller holds, so an edit made from an old copy
    // names the old version.
    auto editing = chat.editMessage(message.conversationId, message.id, message.version, text);
    const Message edited = co_await std::move(editing);
    if (g)
        co_await messageUpdated(edited);
    co_return edited;
}

QCoro::Task<void> ChatController::deleteMessage(Message message)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    auto deleting = chat.deleteMessage(message.conversationId, message.id);
    // The PBX answers a deletion with a message too; it is saved and published in place of the
    // deleted one.
    const Message tombstone = co_await std::move(deleting);
    if (g)
        co_await messageDeleted(tombstone);
}

QCoro::Task<void> ChatController::toggleReaction(Message message, ReactionKind kind)
{
    const ChatApi chat = requireApi();
    const AliveGuard g = guard();
    const auto reaction = message.reaction(kind);
    // A reaction only others gave counts as not mine: with three from others the call adds the
    // user's own, and the next call, given the updated message, removes it.
    const bool mine = reaction && reaction->mine;
    auto reacting = chat.react(message.conversationId, message.id, kind, !mine);
    const Message updated = co_await std::move(reacting);
    if (g)
        co_await messageUpdated(updated);
}

// Takes in one message. For a listed conversation commit() does the work; otherwise the steps
// below follow its order by hand: save, drop the outbox entry, end typing, then publish and
// notify.
QCoro::Task<void> ChatController::messageArrived(Message message, bool live)
{
    if (!isAlive())
        co_return;
    ChatBatch batch = newBatch();
    QCoro::Task<void> committing;
    if (batch.addArrival(message, live)) {
        committing = commit(std::move(batch), false);
        co_await std::move(committing);
        co_return;
    }
    // A conversation the list does not know yet: the PBX gives it after the message is stored.
    const AliveGuard g = guard();
    const auto bus = m_container.read(chatBusProvider);
    const auto listener = m_container.read(chatMessageListenerProvider);
    QList<Message> saved;
    saved.append(message);
    auto saving = store()->saveMessages(saved);
    co_await std::move(saving);
    if (!g)
        co_return;
    QCoro::Task<void> dropping;
    // The user's own message has come back from the PBX, so its outbox entry is finished and must
    // no longer count as unsent.
    if (message.clientMessageId && m_outbox->entry(*message.clientMessageId)) {
        dropping = m_outbox->drop(*message.clientMessageId);
        co_await std::move(dropping);
        if (!g)
            co_return;
    }
    const auto self = actorId();
    const bool own = self && message.author.id == *self;
    if (!own)
        m_container.read(chatTypingProvider)->stopped(message.conversationId, message.author.id);
    // The message is stored and published even when its conversation cannot be read.
    auto fetching = fetchConversation(message.conversationId);
    try {
        co_await std::move(fetching);
    } catch (const ApiException &) {
    }
    if (!g)
        co_return;
    // Published after the fetch, so a listener that looks up the new conversation finds it in the
    // state if the fetch succeeded.
    bus->publish(MessageChanged{message.conversationId, message});
    // Catch-up messages, the user's own and those not visible in the conversation notify nobody.
    // After a failed fetch, the listener gets no conversation.
    if (!own && live && message.visibleInConversation())
        listener->onIncomingMessage(message, state().byId(message.conversationId));
}

// Works without a cache: errors there are dropped and the change is still shown and published.
QCoro::Task<void> ChatController::messageUpdated(Message message)
{
    if (!isAlive())
        co_return;
    const AliveGuard g = guard();
    const auto bus = m_container.read(chatBusProvider);
    QList<Message> saved;
    saved.append(message);
    // The message is shown from the state; the cache catches up with the next page.
    std::shared_ptr<CollabStore> cache;
    try {
        cache = store();
    } catch (...) {
    }
    QCoro::Task<void> saving;
    if (cache) {
        saving = cache->saveMessages(saved);
        try {
            co_await std::move(saving);
        } catch (...) {
        }
    }
    if (!g)
        co_return;
    const auto conversation = state().byId(message.conversationId);
    // None when the conversation is not listed or its row needs no change; the message is
    // published all the same.
    const auto edited = conversation ? withEdit(*conversation, message) : std::nullopt;
    if (edited) {
        co_await upsert(*edited);
        if (!g)
            co_return;
    }
    bus->publish(MessageChanged{message.conversationId, message});
}

// Unlike messageUpdated(), a failed cache write throws here, so a deletion is not announced while
// the cache may still hold the old message.
QCoro::Task<void> ChatController::messageDeleted(Message tombstone)
{
    if (!isAlive())
        co_return;
    const AliveGuard g = guard();
    const auto bus = m_container.read(chatBusProvider);
    QList<Message> saved;
    saved.append(tombstone);
    auto saving = store()->saveMessages(saved);
    co_await std::move(saving);
    if (!g)
        co_return;
    const auto conversation = state().byId(tombstone.conversationId);
    const auto deleted = conversation ? withDeletion(*conversation, tombstone) : std::nullopt;
    if (deleted) {
        co_await upsert(*deleted);
        if (!g)
            co_return;
    }
    bus->publish(MessageChanged{tombstone.conversationId, tombstone});
}

// The three conditions are read before the early return, so the provider depends on each of them
// even while another is false.
const ControllerProvider<ChatController> chatControllerProvider([](Ref &ref) {
    const bool signedIn = ref.watch(collabSessionProvider).has_value();
    // Narrowed to one yes or no, so other changes of the collaboration status do not build a new
    // controller.
    const bool chatAvailable =
        ref.select(collaborationProvider, [](const CollaborationState &collaboration) {
            return collaboration.status && collaboration.status->chatEnabled &&
                   collaboration.status->actor.has_value();
        });
    const bool linkReady = ref.select(collaborationLinkProvider, [](const CollaborationLink &link) {
        return std::holds_alternative<LinkReady>(link);
    });
    auto controller = std::make_unique<ChatController>(ref.container());
    // Callers get a controller in either case; this one has no listeners and has not been begun.
    if (!signedIn || !chatAvailable || !linkReady)
        return controller;
    // The listeners hold no ownership: the pointer turns null when the controller is deleted, and
    // isAlive() covers one that has ended but still exists.
    const QPointer<ChatController> built(controller.get());
    ref.listen(transferControllerProvider, [built](const TransferList &, const TransferList &) {
        if (built && built->isAlive())
            built->outbox().transfersChanged();
    });
    ref.listen(appForegroundProvider, [built](bool, bool foreground) {
        if (!built || !built->isAlive())
            return;
        if (foreground)
            built->sync().resume();
        else
            built->sync().pause();
    });
    // The engine is the receiver, so Qt drops this connection when the engine is destroyed.
    QObject::connect(ref.read(networkWatchProvider).get(), &NetworkWatch::changes,
                     &controller->sync(), &ChatSyncEngine::skipBackoff);
    ref.endOnDispose(built.data(), &ChatController::end);
    // Only queues start(), so the provider returns the controller before the cache is read.
    controller->begin();
    return controller;
});

} // namespace halvestra
