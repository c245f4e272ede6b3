/*
 * Runs the life of one provider value: building it, telling listeners about changes and disposing
 * of it once nothing holds it. A build calls the typed createValue() and replaces the old
 * dependency subscriptions; rebuild() wraps it and repeats while invalidations arrive mid-build.
 * Subscriptions and keep-alive links raise two counters, and an auto-dispose node goes when both
 * are zero: at once on the last unsubscribe, but through the event loop after a link closes.
 * Handles hold the node weakly, so they do not own it.
 */
#include "runtime/providers/provider_node.h"

#include "runtime/providers/provider_container.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace halvestra {

ProviderNode::ProviderNode(ProviderContainer &container, ProviderOptions options)
    : m_container(&container)
    , m_options(options)
{}

ProviderNode::~ProviderNode() = default;

ProviderSubscription ProviderNode::subscribe(std::function<void()> notify)
{
    auto listener = std::make_shared<detail::ProviderListener>();
    listener->id = m_nextListenerId++;
    listener->notify = std::move(notify);
    m_listeners.push_back(listener);
    ++m_subscribers;

    ProviderSubscription subscription;
    subscription.m_state = std::make_shared<ProviderSubscription::State>();
    subscription.m_state->node = weak_from_this();
    subscription.m_state->id = listener->id;
    return subscription;
}

void ProviderNode::addDependency(ProviderSubscription subscription)
{
    m_dependencies.push_back(std::move(subscription));
}

void ProviderNode::unsubscribe(quint64 id)
{
    // After dispose() the list is empty, so a late close finds nothing and the count stays as it
    // was.
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [id](const auto &listener) { return listener->id == id; });
    if (it == m_listeners.end())
        return;
    (*it)->active = false;
    m_listeners.erase(it);
    --m_subscribers;
    if (m_subscribers == 0 && m_keepAlives == 0 && m_options.autoDispose && !m_disposed)
        dispose();
}

KeepAliveLink ProviderNode::keepAlive()
{
    ++m_keepAlives;
    KeepAliveLink link;
    link.m_node = weak_from_this();
    link.m_closed = std::make_shared<bool>(false);
    return link;
}

void ProviderNode::releaseKeepAlive()
{
    --m_keepAlives;
    // Not at once: a link is often closed while this value is being made again.
    scheduleDisposeCheck();
}

void KeepAliveLink::close() const
{
    if (!m_closed || *m_closed)
        return;
    *m_closed = true;
    if (auto node = m_node.lock())
        node->releaseKeepAlive();
}

std::vector<ProviderSubscription> ProviderNode::takeDependencies()
{
    std::vector<ProviderSubscription> old;
    old.swap(m_dependencies);
    return old;
}

void ProviderNode::runDisposers()
{
    // Moved out first, so a disposer registered while these run waits for the next pass.
    // Registered A then B, they run B then A.
    auto disposers = std::move(m_disposers);
    m_disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
        (*it)();
}

void ProviderNode::build()
{
    if (m_building)
        throw std::logic_error(std::string("provider depends on itself: ") + name());
    auto self = shared_from_this();
    const bool first = !m_built;
    if (!first)
        runDisposers();
    // Old dependencies stay subscribed until the new value has its own, so a shared
    // auto-dispose dependency is not freed and made again in between.
    auto oldDependencies = takeDependencies();
    m_building = true;
    bool changed = false;
    try {
        changed = createValue();
    } catch (...) {
        m_building = false;
        for (const auto &subscription : oldDependencies)
            subscription.close();
        throw;
    }
    m_building = false;
    m_built = true;
    // Only a first build handles its pending flag here, as it can be started without rebuild();
    // later ones leave it to the loop there.
    const bool pendingAfterFirst = first && m_rebuildPending;
    for (const auto &subscription : oldDependencies)
        subscription.close();
    if (first)
        m_creationOrder = m_container->nextCreationOrder();
    else if (changed)
        notifyListeners();
    if (pendingAfterFirst) {
        m_rebuildPending = false;
        rebuild();
    }
}

void ProviderNode::rebuild()
{
    if (m_disposed)
        return;
    // A change heard while this value is being made is applied right after, not inside.
    if (m_building) {
        m_rebuildPending = true;
        return;
    }
    build();
    // If each build asks for another, 100 repeats run after the one above, and the next check
    // throws.
    for (int rounds = 0; m_rebuildPending && !m_disposed; ++rounds) {
        if (rounds == 100)
            throw std::logic_error(std::string("provider keeps invalidating itself: ") + name());
        m_rebuildPending = false;
        build();
    }
}

void ProviderNode::notifyListeners()
{
    auto self = shared_from_this();
    // Callbacks may subscribe or close while this runs, so a copy is walked: a newcomer waits for
    // the next change, and a closed one is skipped through its shared active flag.
    const auto listeners = m_listeners;
    for (const auto &listener : listeners) {
        if (m_disposed)
            return;
        if (listener->active)
            listener->notify();
    }
}

void ProviderNode::dispose()
{
    if (m_disposed)
        return;
    // Keeps the node alive to the end, since the callbacks below may drop the last outside
    // reference.
    auto self = shared_from_this();
    m_disposed = true;
    for (auto &listener : m_listeners)
        listener->active = false;
    m_listeners.clear();
    runDisposers();
    dropValue();
    for (const auto &subscription : takeDependencies())
        subscription.close();
    if (m_detach)
        std::exchange(m_detach, nullptr)();
}

void ProviderNode::scheduleDisposeCheck()
{
    if (!m_options.autoDispose || m_subscribers > 0 || m_keepAlives > 0 || m_disposed)
        return;
    std::weak_ptr<ProviderNode> weak = weak_from_this();
    // With the container as context, Qt drops the call if the container dies first. The counts are
    // read again because a subscriber may have come meanwhile.
    QTimer::singleShot(0, m_container, [weak] {
        if (auto node = weak.lock(); node && node->m_subscribers == 0 && node->m_keepAlives == 0)
            node->dispose();
    });
}

void ProviderSubscription::close() const
{
    if (!m_state || m_state->closed)
        return;
    // Set before the callbacks, so a nested close through a copy of this handle returns above.
    m_state->closed = true;
    if (m_state->onClose)
        std::exchange(m_state->onClose, nullptr)();
    if (auto node = m_state->node.lock())
        node->unsubscribe(m_state->id);
}

bool ProviderSubscription::isOpen() const
{
    return m_state && !m_state->closed && !m_state->node.expired() &&
           !m_state->node.lock()->isDisposed();
}

} // namespace halvestra
