#pragma once

#include <QtGlobal>

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

namespace halvestra {

class ProviderContainer;
class ProviderNode;
class ProviderSubscription;

// Keeps an auto-dispose value alive with nobody watching it, until closed. Closing it more than
// once, or after the value went, does nothing; closing the last link of an unwatched value frees
// it on the next turn of the event loop.
class KeepAliveLink
{
public:
    KeepAliveLink() = default;
    void close() const;

private:
    friend class ProviderNode;
    std::weak_ptr<ProviderNode> m_node;
    std::shared_ptr<bool> m_closed;
};

struct ProviderOptions
{
    // Freed when the last watcher, listener or dependent provider goes away.
    bool autoDispose = false;
    const char *name = nullptr;
};

namespace detail {

template<typename T>
bool valuesDiffer(const T &a, const T &b)
{
    if constexpr (std::equality_comparable<T>)
        return !(a == b);
    else
        return true;
}

struct ProviderListener
{
    quint64 id = 0;
    bool active = true;
    std::function<void()> notify;
};

} // namespace detail

// The type-free part of one created provider value: its listeners, its dependencies, the
// count of what keeps it alive and its disposal. Typed nodes add the value itself.
class ProviderNode : public std::enable_shared_from_this<ProviderNode>
{
public:
    ProviderNode(ProviderContainer &container, ProviderOptions options);
    virtual ~ProviderNode();
    ProviderNode(const ProviderNode &) = delete;
    ProviderNode &operator=(const ProviderNode &) = delete;

    ProviderContainer &container() const { return *m_container; }
    bool isDisposed() const { return m_disposed; }
    int subscriberCount() const { return m_subscribers; }
    const char *name() const { return m_options.name ? m_options.name : "provider"; }

    // Adds a change listener and counts it as keeping the node alive.
    ProviderSubscription subscribe(std::function<void()> notify);
    void addDisposer(std::function<void()> disposer) { m_disposers.push_back(std::move(disposer)); }
    void addDependency(ProviderSubscription subscription);
    KeepAliveLink keepAlive();

    // Re-creates the value now (dependencies changed or someone invalidated it).
    void rebuild();
    void dispose();
    // After a plain read of an auto-dispose node nobody may subscribe; free it later then.
    void scheduleDisposeCheck();

    void setDetach(std::function<void()> detach) { m_detach = std::move(detach); }
    quint64 creationOrder() const { return m_creationOrder; }
    void build();

protected:
    // Creates the value; returns whether it differs from the previous one.
    virtual bool createValue() = 0;
    virtual void dropValue() = 0;
    void notifyListeners();

private:
    friend class ProviderSubscription;
    friend class KeepAliveLink;
    void releaseKeepAlive();
    void unsubscribe(quint64 id);
    void runDisposers();
    std::vector<ProviderSubscription> takeDependencies();

    ProviderContainer *m_container;
    ProviderOptions m_options;
    bool m_disposed = false;
    bool m_building = false;
    bool m_built = false;
    bool m_rebuildPending = false;
    int m_subscribers = 0;
    int m_keepAlives = 0;
    quint64 m_nextListenerId = 1;
    quint64 m_creationOrder = 0;
    std::vector<std::shared_ptr<detail::ProviderListener>> m_listeners;
    std::vector<std::function<void()>> m_disposers;
    std::vector<ProviderSubscription> m_dependencies;
    std::function<void()> m_detach;
};

// A handle on one listener of a provider. It does not close itself when destroyed: a watch tied
// to a QObject ends with that object, other subscriptions end with close().
class ProviderSubscription
{
public:
    ProviderSubscription() = default;
    void close() const;
    bool isOpen() const;

private:
    friend class ProviderNode;
    friend class ProviderContainer;
    struct State
    {
        std::weak_ptr<ProviderNode> node;
        quint64 id = 0;
        bool closed = false;
        std::function<void()> onClose;
    };
    std::shared_ptr<State> m_state;
};

} // namespace halvestra
