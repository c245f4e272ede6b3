/*
 * Implements backward paging and the bus subscription shared by the conversation and thread
 * controllers. loadOlder() drives the paging: it asks olderPage(), passes an answer to
 * olderPageArrived() or a refusal to olderPageRefused(), and merges what results into the list.
 * followConversation() connects to the bus before it queues the first load, so changes published
 * in between are not missed.
 */
#include "features/chat/conversation/older_messages_controller.h"

#include "features/chat/chat_sources.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/conversation/thread_controller.h"
#include "features/chat/message_list.h"
#include "features/chat/store/collab_store.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

template<typename State>
OlderMessagesController<State>::OlderMessagesController(ProviderContainer &container,
                                                        QList<Message> State::*list)
    : m_container(container)
    , m_list(list)
{}

template<typename State>
QCoro::Task<void> OlderMessagesController<State>::loadOlder()
{
    const State &current = this->state();
    if (current.loadingOlder || !current.hasMore || (current.*m_list).isEmpty())
        co_return;
    // The first message counts as the oldest, so the list has to be in ascending order of seq.
    const qint64 beforeSeq = (current.*m_list).first().seq;
    const auto chat = chatApiIn(m_container);
    if (!chat)
        co_return;
    const AliveGuard g = this->guard();
    const auto cache = collabStoreIn(m_container);
    State next = this->state();
    // Set before the first co_await, so that a second call made during the request returns at the
    // check above.
    next.loadingOlder = true;
    this->setState(next);

    std::optional<MessagePage> page;
    auto fetching = olderPage(*chat, beforeSeq);
    try {
        page = co_await std::move(fetching);
    } catch (const ApiException &) {
    }
    if (!g)
        co_return;
    const bool answered = page.has_value();
    QCoro::Task<void> arriving;
    QCoro::Task<std::optional<MessagePage>> fallback;
    if (answered) {
        arriving = olderPageArrived(*page, beforeSeq);
        // An override should not let exceptions out: loadingOlder is cleared only further down.
        co_await std::move(arriving);
    } else {
        fallback = olderPageRefused(beforeSeq);
        page = co_await std::move(fallback);
    }
    if (!g)
        co_return;
    // Read again because bus messages may have changed the state during the awaits.
    next = this->state();
    next.loadingOlder = false;
    // With neither an answer nor a fallback, the list and hasMore stay, so the same page can be
    // asked for again.
    if (page) {
        next.*m_list = mergeMessages(next.*m_list, page->items);
        next.hasMore = page->hasMore;
    }
    this->setState(next);
    // Only an API answer is saved; a fallback page is not. The save is not awaited, and its
    // failure does not affect the list already shown.
    if (answered && cache)
        unawaited(cache->saveMessages(page->items), ignoreTaskError);
}

template<typename State>
QCoro::Task<void> OlderMessagesController<State>::olderPageArrived(MessagePage, qint64)
{
    co_return;
}

template<typename State>
QCoro::Task<std::optional<MessagePage>> OlderMessagesController<State>::olderPageRefused(qint64)
{
    co_return std::nullopt;
}

template<typename State>
void OlderMessagesController<State>::followConversation(
    QString conversationId, std::function<void(const Message &)> onMessage,
    std::function<QCoro::Task<void>()> firstLoad)
{
    const auto bus = m_container.read(chatBusProvider);
    m_busConnection =
        QObject::connect(bus.get(), &ChatBus::published, this,
                         [this, id = std::move(conversationId),
                          onMessage = std::move(onMessage)](const ChatDelta &delta) {
                             if (conversationIdOf(delta) != id || !this->isAlive())
                                 return;
                             if (const auto *changed = std::get_if<MessageChanged>(&delta)) {
                                 onMessage(changed->message);
                                 return;
                             }
                             // Each delta of this conversation other than MessageChanged counts as
                             // its end. A new kind of delta that carries a conversation id needs
                             // its own branch above.
                             State next = this->state();
                             next.gone = true;
                             next.loading = false;
                             this->setState(next);
                         });
    // Queued, so that begin() returns before the first load changes the state.
    QMetaObject::invokeMethod(
        this, [firstLoad = std::move(firstLoad)] { unawaited(firstLoad(), ignoreTaskError); },
        Qt::QueuedConnection);
}

template<typename State>
void OlderMessagesController<State>::stopFollowing()
{
    QObject::disconnect(m_busConnection);
}

// The member functions are defined in this source file, so a further state type needs its own
// instantiation here to link.
template class OlderMessagesController<ConversationState>;
template class OlderMessagesController<ThreadState>;

} // namespace halvestra
