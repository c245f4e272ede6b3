/*
 * Keeps one handler list per event class and runs the matching list when an event is emitted.
 * Registration stores a weak reference to the Listener's token, so handlers of destroyed Listeners
 * count as absent and are purged when their list is next used for adding, removing or emitting.
 * The token's address identifies a handler for replacement and removal. There is no locking, so
 * calls from several threads need outside synchronisation.
 */
#include "talvenet/event_manager/event_manager.h"

#include "talvenet/logger.h"

#include <algorithm>

namespace talvenet {

namespace {

template<typename Handlers>
void dropExpired(Handlers &handlers)
{
    std::erase_if(handlers, [](const auto &handler) { return handler.owner.expired(); });
}

} // namespace

// The pointer goes stale once m_lists grows, so it is looked up afresh in each call and not
// stored.
EventManager::HandlerList *EventManager::find(std::type_index type)
{
    for (auto &list : m_lists)
        if (list.type == type)
            return &list;
    return nullptr;
}

const EventManager::HandlerList *EventManager::find(std::type_index type) const
{
    for (const auto &list : m_lists)
        if (list.type == type)
            return &list;
    return nullptr;
}

void EventManager::addListener(std::type_index type, const std::shared_ptr<char> &owner,
                               Dispatch dispatch)
{
    addHandler(type, {owner, owner.get(), std::move(dispatch)});
}

void EventManager::addHandler(std::type_index type, Handler handler)
{
    // A failure while registering is logged and not passed on; the caller gets no sign that the
    // handler is absent.
    try {
        HandlerList *list = find(type);
        if (!list) {
            m_lists.push_back({type, {}});
            list = &m_lists.back();
        }
        dropExpired(list->handlers);
        // Dropping the old entry before the append keeps one handler per Listener and class.
        std::erase_if(list->handlers, [&](const Handler &h) { return h.key == handler.key; });
        list->handlers.push_back(std::move(handler));
    } catch (...) {
        const auto error = std::current_exception();
        logger().error(describeException(error), error);
    }
}

void EventManager::remove(std::type_index type, const std::shared_ptr<char> &owner,
                          const char *name)
{
    HandlerList *list = find(type);
    if (!list)
        return;
    // Counted apart from the expired handlers, so purging those does not suppress the warning
    // below.
    const auto removed =
        std::erase_if(list->handlers, [&](const Handler &h) { return h.key == owner.get(); });
    dropExpired(list->handlers);
    if (removed == 0)
        logger().warning(std::string("Failed to remove any listeners for EventType ") + name);
}

void EventManager::removeAll(const Listener &listener)
{
    for (auto &list : m_lists)
        std::erase_if(list.handlers,
                      [&](const Handler &h) { return h.key == listener.m_token.get(); });
}

bool EventManager::hasListeners(std::type_index type) const
{
    const HandlerList *list = find(type);
    if (!list)
        return false;
    return std::any_of(list->handlers.begin(), list->handlers.end(),
                       [](const Handler &h) { return !h.owner.expired(); });
}

void EventManager::emit(const EventType &event) const
{
    // typeid on the reference yields the event's dynamic class, which is what makes the match
    // exact.
    HandlerList *list = const_cast<EventManager *>(this)->find(typeid(event));
    if (!list)
        return;
    dropExpired(list->handlers);
    // The copy keeps the run independent of changes made by handlers, including the manager's
    // own destruction: nothing below touches `this`.
    const std::vector<Handler> handlers = list->handlers;
    // A handler removed during this run is still called if its Listener is alive, because the copy
    // still holds it.
    for (const Handler &handler : handlers) {
        const auto owner = handler.owner.lock();
        if (!owner)
            continue; // its owner went away during this emit
        try {
            handler.dispatch(event);
        } catch (...) {
            const auto error = std::current_exception();
            logger().error(describeException(error), error);
        }
    }
}

void EventManager::addAllEventHandlers(const EventManager &other)
{
    // Adding to the lists while iterating over them would invalidate the loops' iterators.
    if (&other == this)
        return;
    // The copied handlers keep their original owner, so destroying one Listener silences it on
    // both managers.
    for (const auto &list : other.m_lists)
        for (const auto &handler : list.handlers)
            if (!handler.owner.expired())
                addHandler(list.type, handler);
}

} // namespace talvenet
