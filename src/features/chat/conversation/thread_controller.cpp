/*
 * Holds one thread, a root message with its replies, and feeds it from the cache, the API and the
 * chat bus. load() waits for fromCache() to show what is stored, then takes the root and replies
 * from the API page. A thread can be opened by the id of a reply, so both steps store the id they
 * find for the root in m_resolvedRootId. Paging back runs in the base class, which calls
 * olderPage() here.
 */
#include "features/chat/conversation/thread_controller.h"

#include "features/chat/chat_pages.h"
#include "features/chat/chat_sources.h"
#include "features/chat/message_list.h"
#include "features/chat/store/collab_store.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

#include <QPointer>

#include <algorithm>

namespace halvestra {

namespace {

// Enough of the newest cached messages to find a recent thread in.
constexpr int cacheScan = 500;

// The pointer leads into the given list, so it must not outlive it; null means the id is not
// there.
const Message *findById(const QList<Message> &messages, const QString &id)
{
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const Message &message) { return message.id == id; });
    return found == messages.end() ? nullptr : &*found;
}

} // namespace

ThreadController::ThreadController(ProviderContainer &container, ThreadKey key)
    : OlderMessagesController(container, &ThreadState::replies)
    , m_key(std::move(key))
{}

ThreadController::~ThreadController() = default;

void ThreadController::begin()
{
    followConversation(
        m_key.conversationId, [this](const Message &message) { onMessage(message); },
        [this] { return load(); });
}

void ThreadController::end()
{
    stopFollowing();
}

QCoro::Task<void> ThreadController::load()
{
    if (!isAlive())
        co_return;
    const AliveGuard g = guard();
    const auto chat = chatApiIn(m_container);
    const auto cache = collabStoreIn(m_container);
    ThreadState next = state();
    // A reload with a root already in the state runs without the loading mark.
    next.loading = !next.root;
    next.failed = false;
    setState(next);

    auto reading = fromCache();
    co_await std::move(reading);
    // Without a chat client the cached thread is the final result.
    if (!chat || !g)
        co_return;
    ThreadPage page;
    std::optional<ApiException> refusal;
    // Always asked by the id the thread was opened with: the PBX resolves a reply's id.
    auto fetching = chat->thread(m_key.conversationId, m_key.rootId);
    try {
        page = co_await std::move(fetching);
    } catch (const ApiException &error) {
        refusal = error;
    }
    if (!g)
        co_return;
    // Read again after the request, since onMessage() may have added replies or changed the root
    // meanwhile.
    next = state();
    if (refusal) {
        next.loading = false;
        // A gone thread is marked in either case, while another refusal sets failed only when
        // there is no root to show.
        if (isGoneRefusal(refusal->code()))
            next.gone = true;
        else
            next.failed = !next.root;
        setState(next);
        co_return;
    }
    // For a thread opened by a reply this differs from m_key.rootId.
    m_resolvedRootId = page.root.id;
    // Cached replies newer than the page stay; older ones the page lacks are gone.
    const qint64 boundary = page.items.isEmpty() ? page.root.seq : page.items.first().seq;
    next.replies.removeIf([boundary](const Message &reply) { return reply.seq <= boundary; });
    next.replies = mergeMessages(next.replies, page.items);
    next.root = page.root;
    next.hasMore = page.hasMore;
    next.loading = false;
    next.failed = false;
    setState(next);
    if (!cache)
        co_return;
    // The root is stored along with the replies because fromCache() looks for it among the cached
    // messages.
    QList<Message> stored = page.items;
    stored.prepend(page.root);
    auto saving = cache->saveMessages(stored);
    co_await std::move(saving);
}

QCoro::Task<void> ThreadController::fromCache()
{
    const AliveGuard g = guard();
    auto reading =
        cachedMessages(collabStoreIn(m_container), m_key.conversationId, cacheScan, std::nullopt);
    const std::optional<QList<Message>> cached = co_await std::move(reading);
    if (!g || !cached)
        co_return;
    // If reply r7 of root r1 was opened and is cached, rootId becomes r1. If r1 is cached too, it
    // is the candidate; if not, r7 itself takes the root's place until the API page brings the
    // real one. With neither the opened message nor a root found, the state stays untouched.
    const Message *opened = findById(*cached, m_key.rootId);
    QString rootId = m_key.rootId;
    if (opened)
        rootId = opened->threadRootId.value_or(opened->id);
    const Message *candidate = findById(*cached, rootId);
    if (!candidate)
        candidate = opened;
    if (!candidate)
        co_return;
    m_resolvedRootId = candidate->id;
    QList<Message> replies;
    // threadRootId is optional, and an empty one never equals an id, so messages outside any
    // thread are left out.
    std::copy_if(cached->begin(), cached->end(), std::back_inserter(replies),
                 [&](const Message &m) { return m.threadRootId == candidate->id; });
    // hasMore is not touched here; load() takes it from the API page.
    ThreadState next = state();
    next.root = *candidate;
    // Merged rather than assigned, so replies that the bus delivered during the cache read are
    // kept.
    next.replies = mergeMessages(next.replies, replies);
    next.loading = false;
    setState(next);
}

QCoro::Task<MessagePage> ThreadController::olderPage(ChatApi api, qint64 beforeSeq)
{
    auto fetching = api.thread(m_key.conversationId, threadRootId(), beforeSeq);
    const ThreadPage page = co_await std::move(fetching);
    // Only the replies and hasMore are passed on. The root in this answer is dropped, so paging
    // back does not change the one shown.
    MessagePage older;
    older.items = page.items;
    older.hasMore = page.hasMore;
    co_return older;
}

void ThreadController::onMessage(const Message &message)
{
    ThreadState next = state();
    const QString rootId = threadRootId();
    if (message.id == rootId) {
        next.root = message;
        // A root from the bus is enough to show the thread, even while load() is still waiting.
        next.loading = false;
    } else if (message.threadRootId == rootId) {
        next.replies = mergeMessages(next.replies, {message});
    } else {
        // Other messages of the same conversation also arrive here; returning skips a needless
        // state change.
        return;
    }
    setState(next);
}

const ControllerFamily<ThreadController, ThreadKey>
    threadControllerProvider([](Ref &ref, const ThreadKey &key) {
        auto controller = std::make_unique<ThreadController>(ref.container(), key);
        ref.endOnDispose(controller.get(), &ThreadController::end);
        // Only queues load(), so the controller is handed back before loading starts.
        controller->begin();
        return controller;
    });

} // namespace halvestra
