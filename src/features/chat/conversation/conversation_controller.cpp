/*
 * Keeps one conversation's message list current from the local cache, the chat API and the chat
 * bus. begin() subscribes to the bus and queues firstLoad(), which goes on to load() or
 * loadAround(). load() shows cached messages first, then lets the API page correct them through
 * prune() and unvouchedDropped() before the page is merged and cached. Bus messages can change the
 * state during a co_await, so load() reads state() again afterwards instead of writing an earlier
 * copy back, and it returns once its AliveGuard has lapsed.
 */
#include "features/chat/conversation/conversation_controller.h"

#include "features/chat/chat_pages.h"
#include "features/chat/chat_sources.h"
#include "features/chat/conversation/chat_jump.h"
#include "features/chat/message_list.h"
#include "features/chat/store/collab_store.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int pageSize = 50;
constexpr int windowSize = 40;

// The list must not be empty: min_element would return end(), and reading seq through that is
// undefined. prune() and unvouchedDropped() rule out an empty list before they call this.
qint64 lowestSeq(const QList<Message> &messages)
{
    return std::min_element(messages.begin(), messages.end(),
                            [](const auto &a, const auto &b) { return a.seq < b.seq; })
        ->seq;
}

qint64 highestSeq(const QList<Message> &messages)
{
    return std::max_element(messages.begin(), messages.end(),
                            [](const auto &a, const auto &b) { return a.seq < b.seq; })
        ->seq;
}

// Relies on the list being in ascending order, so that its last message is the newest.
std::optional<qint64> newestSeq(const QList<Message> &listed)
{
    return listed.isEmpty() ? std::nullopt : std::optional<qint64>(listed.last().seq);
}

QSet<QString> idsOf(const QList<Message> &messages)
{
    QSet<QString> ids;
    for (const Message &message : messages)
        ids.insert(message.id);
    return ids;
}

} // namespace

ConversationController::ConversationController(ProviderContainer &container, QString conversationId)
    : OlderMessagesController(container, &ConversationState::messages)
    , m_conversationId(std::move(conversationId))
{}

ConversationController::~ConversationController() = default;

void ConversationController::begin()
{
    followConversation(
        m_conversationId, [this](const Message &message) { onMessage(message); },
        [this] { return firstLoad(); });
}

void ConversationController::end()
{
    stopFollowing();
}

QCoro::Task<void> ConversationController::firstLoad()
{
    // followConversation() queues this call, so the controller may have been disposed before it
    // runs.
    if (!isAlive())
        co_return;
    const std::optional<qint64> jump = m_container.read(chatJumpProvider)->take(m_conversationId);
    QCoro::Task<void> loading;
    if (jump)
        loading = loadAround(*jump);
    else
        loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> ConversationController::load()
{
    const AliveGuard g = guard();
    ConversationState next = state();
    next.loading = next.messages.isEmpty();
    next.failed = false;
    setState(next);

    const auto cache = collabStoreIn(m_container);
    const auto chat = chatApiIn(m_container);
    auto reading = cachedMessages(cache, m_conversationId, pageSize, std::nullopt);
    const std::optional<QList<Message>> cached = co_await std::move(reading);
    if (!g)
        co_return;
    const QList<Message> shown = cached ? visibleInConversation(*cached) : QList<Message>();
    if (!shown.isEmpty()) {
        next = state();
        next.messages = mergeMessages(next.messages, shown);
        next.loading = false;
        // Thread-only replies count: the cache holds more when it filled the page.
        next.hasMore = cached->size() == pageSize;
        setState(next);
    }

    if (!chat)
        co_return;
    // Taken before the request, for the case of an empty page. If the list ends at seq 80 and
    // message 81 arrives on the bus meanwhile, prune() then removes only up to 80 and the new
    // message stays.
    const std::optional<qint64> newestListed = newestSeq(state().messages);
    MessagePage page;
    std::optional<ApiException> refusal;
    auto fetching = chat->messages(m_conversationId, pageSize);
    try {
        page = co_await std::move(fetching);
    } catch (const ApiException &error) {
        refusal = error;
    }
    if (!g)
        co_return;
    if (refusal) {
        next = state();
        next.loading = false;
        // A gone conversation is marked even with messages listed. Another refusal sets failed
        // only for an empty list, so cached messages stay up without an error state.
        if (isGoneRefusal(refusal->code()))
            next.gone = true;
        else
            next.failed = next.messages.isEmpty();
        setState(next);
        co_return;
    }
    // Has to come before the merge below: vanished messages are then off the list and out of the
    // cache when the page goes into both.
    auto pruning = prune(page, newestListed, std::nullopt);
    co_await std::move(pruning);
    if (!g)
        co_return;
    next = state();
    next.messages = mergeMessages(unvouchedDropped(page), page.items);
    next.hasMore = page.hasMore;
    next.loading = false;
    next.failed = false;
    setState(next);
    if (!cache)
        co_return;
    auto saving = cache->saveMessages(page.items);
    co_await std::move(saving);
}

QCoro::Task<void> ConversationController::loadAround(qint64 seq)
{
    const AliveGuard g = guard();
    const auto chat = chatApiIn(m_container);
    const auto cache = collabStoreIn(m_container);
    QCoro::Task<void> fallback;
    if (!chat) {
        fallback = load();
        co_await std::move(fallback);
        co_return;
    }
    setState(ConversationState{});
    MessagePage page;
    // The fallback load is awaited after the catch block, since C++ allows no co_await inside a
    // handler; the flag carries the outcome there.
    bool refused = false;
    auto fetching = chat->messages(m_conversationId, windowSize, std::nullopt, seq);
    try {
        page = co_await std::move(fetching);
    } catch (const ApiException &) {
        refused = true;
    }
    if (!g)
        co_return;
    if (refused) {
        // A failed jump shows the newest messages instead.
        fallback = load();
        co_await std::move(fallback);
        co_return;
    }
    ConversationState window;
    window.messages = mergeMessages({}, visibleInConversation(page.items));
    window.hasMore = page.hasMore;
    window.hasNewer = page.hasNewer;
    window.loading = false;
    window.aroundSeq = seq;
    setState(window);
    if (!cache)
        co_return;
    auto saving = cache->saveMessages(page.items);
    co_await std::move(saving);
}

QCoro::Task<void> ConversationController::returnToLatest()
{
    // The reset also clears hasNewer and aroundSeq, which load() leaves as they are. With hasNewer
    // still set, onMessage() would go on ignoring new messages.
    setState(ConversationState{});
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<MessagePage> ConversationController::olderPage(ChatApi api, qint64 beforeSeq)
{
    auto fetching = api.messages(m_conversationId, pageSize, beforeSeq);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> ConversationController::olderPageArrived(MessagePage page, qint64 beforeSeq)
{
    // Not a coroutine itself, it passes on the task of prune(). The upper bound follows from
    // beforeSeq, so no newest listed seq is given.
    return prune(std::move(page), std::nullopt, beforeSeq);
}

QCoro::Task<std::optional<MessagePage>> ConversationController::olderPageRefused(qint64 beforeSeq)
{
    auto reading =
        cachedMessages(collabStoreIn(m_container), m_conversationId, pageSize, beforeSeq);
    const std::optional<QList<Message>> cached = co_await std::move(reading);
    // With no answer from the cache either, loadOlder() leaves the list and hasMore as they were.
    if (!cached)
        co_return std::nullopt;
    MessagePage page;
    page.items = visibleInConversation(*cached);
    // Thread-only replies count: the cache holds more when it filled the page.
    page.hasMore = cached->size() == pageSize;
    co_return page;
}

// Compares the list with the seq range the page covers and removes what lies inside it but is not
// in the page. For a newest page of 151 to 200 with more before it, a listed 170 that the page
// lacks goes, while 120 and 201 are outside the range and stay.
QCoro::Task<void> ConversationController::prune(MessagePage page,
                                                std::optional<qint64> newestListed,
                                                std::optional<qint64> beforeSeq)
{
    const AliveGuard g = guard();
    std::optional<qint64> upper = newestListed;
    // A page asked for before 151 covers everything up to 150, even if its own last message is
    // 148; a listed 149 has therefore vanished.
    if (beforeSeq)
        upper = *beforeSeq - 1;
    else if (!page.items.isEmpty())
        upper = highestSeq(page.items);
    if (!upper)
        co_return;
    // An empty page with more before it says nothing about any range.
    if (page.items.isEmpty() && page.hasMore)
        co_return;
    // Without more pages before it, the page reaches back to the start, so the range begins at 0.
    // An empty page gets here only in that case, which keeps lowestSeq() off an empty list.
    const qint64 lower = page.hasMore ? lowestSeq(page.items) : 0;
    const QSet<QString> kept = idsOf(page.items);
    const auto vanished = [&](const Message &message) {
        return message.seq >= lower && message.seq <= *upper && !kept.contains(message.id);
    };
    ConversationState next = state();
    if (next.messages.removeIf(vanished) > 0)
        setState(next);
    const auto cache = collabStoreIn(m_container);
    if (!cache)
        co_return;
    auto pruning = cache->pruneMessages(m_conversationId, lower, kept, *upper);
    // A cache error ends here. Passed on, it would stop load() before it shows the page and clears
    // loading.
    try {
        co_await std::move(pruning);
    } catch (...) {
    }
}

QList<Message> ConversationController::unvouchedDropped(const MessagePage &page) const
{
    QList<Message> listed = state().messages;
    if (!page.hasMore || page.items.isEmpty())
        return listed;
    // With 90 to 120 listed and a page of 151 to 200 that has more before it, messages 121 to 150
    // may be unknown. Dropping the listed ones avoids a hidden gap, and loadOlder() then continues
    // from 151.
    const qint64 first = lowestSeq(page.items);
    listed.removeIf([first](const Message &message) { return message.seq < first; });
    return listed;
}

void ConversationController::onMessage(const Message &message)
{
    ConversationState next = state();
    if (!message.visibleInConversation())
        return;
    // A window around an older message grows only by what it already shows.
    const bool listed = std::any_of(next.messages.begin(), next.messages.end(),
                                    [&](const Message &m) { return m.id == message.id; });
    // Adding seq 500 to a window that ends at 240 would hide the gap between them. A change to a
    // listed message still goes through.
    if (next.hasNewer && !listed)
        return;
    next.messages = mergeMessages(next.messages, {message});
    next.loading = false;
    setState(next);
}

const ControllerFamily<ConversationController, QString>
    conversationControllerProvider([](Ref &ref, const QString &conversationId) {
        auto controller = std::make_unique<ConversationController>(ref.container(), conversationId);
        // Ties end() to the disposal before begin() connects to the bus.
        ref.endOnDispose(controller.get(), &ConversationController::end);
        controller->begin();
        return controller;
    });

} // namespace halvestra
