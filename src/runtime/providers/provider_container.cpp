/*
 * Holds the parts of the container that need no template: overrides, node ownership, receiver
 * binding and the delayed deletion of controllers. A retired controller waits in m_retired until a
 * zero timer or the destructor flushes the list.
 */
#include "runtime/providers/provider_container.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace halvestra {

void retireController(ProviderContainer &container, std::unique_ptr<QObject> controller)
{
    container.retire(std::move(controller));
}

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, QObject *parent)
    : QObject(parent)
{
    // With two overrides for one key, the later one wins.
    for (auto &replacement : overrides)
        m_overrides[replacement.key] = std::move(replacement.create);
}

ProviderContainer::~ProviderContainer()
{
    // Set first, so that controllers retired during teardown start no timer.
    m_destroying = true;
    // Later values usually depend on earlier ones, so they go first.
    std::vector<std::shared_ptr<ProviderNode>> nodes;
    // Works on copies of the pointers, because a node's detach function erases its entry from
    // m_nodes.
    nodes.reserve(m_nodes.size());
    for (const auto &[raw, node] : m_nodes)
        nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end(),
              [](const auto &a, const auto &b) { return a->creationOrder() > b->creationOrder(); });
    for (const auto &node : nodes)
        node->dispose();
    // The nodes go before the final flush, since a ControllerNode's destructor can still retire
    // its controller.
    nodes.clear();
    m_nodes.clear();
    flushRetired();
}

void ProviderContainer::assertOwnThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "ProviderContainer",
               "providers are used on the thread that owns the container");
}

ProviderNode *ProviderContainer::findPlain(const void *key) const
{
    auto it = m_plain.find(key);
    return it == m_plain.end() ? nullptr : it->second;
}

const std::any *ProviderContainer::findOverride(const void *key) const
{
    auto it = m_overrides.find(key);
    return it == m_overrides.end() ? nullptr : &it->second;
}

void ProviderContainer::adopt(const std::shared_ptr<ProviderNode> &node,
                              std::function<void()> detach)
{
    ProviderNode *raw = node.get();
    m_nodes[raw] = node;
    node->setDetach([this, raw, detach = std::move(detach)] {
        detach();
        // The node is kept alive by whoever disposes it until dispose() returns.
        m_nodes.erase(raw);
    });
}

ProviderSubscription ProviderContainer::bind(QObject *receiver, ProviderSubscription subscription)
{
    if (!receiver)
        return subscription;
    auto connection =
        connect(receiver, &QObject::destroyed, this, [subscription] { subscription.close(); });
    // Closing by hand also drops the destroyed connection, which holds a copy of the subscription.
    subscription.m_state->onClose = [connection] { QObject::disconnect(connection); };
    return subscription;
}

void ProviderContainer::retire(std::unique_ptr<QObject> object)
{
    m_retired.push_back(std::move(object));
    if (m_destroying || m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] { flushRetired(); });
}

void ProviderContainer::flushRetired()
{
    m_flushScheduled = false;
    // Deleting a batch can retire more objects; they land in the emptied list and the loop takes
    // them as well.
    while (!m_retired.empty()) {
        auto batch = std::move(m_retired);
        m_retired.clear();
        batch.clear();
    }
}

} // namespace halvestra
