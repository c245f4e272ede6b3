/*
 * Creates, caches, watches and disposes of values described by global provider objects. A
 * descriptor holds just a create function and options; its address is the key under which a
 * ProviderContainer finds or makes a node, and the node holds the value for that container. Create
 * functions get a Ref, through which their node subscribes to other nodes, so a change moves from
 * node to node as rebuilds and reaches outside receivers through the container's watch(), listen()
 * and select(). Controllers that are replaced or dropped pass to the container, which deletes them
 * later.
 */
#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_node.h"

#include <QObject>
#include <QPointer>

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvestra {

class ProviderContainer;

// What a provider's create function gets: watch other providers (and be re-created when they
// change), read them once, listen to them for the life of this value, and register clean-up.
class Ref
{
public:
    explicit Ref(ProviderNode &node)
        : m_node(&node)
    {}

    template<typename P>
    typename P::Observed watch(const P &provider);
    // Like watch, but this value is re-created only when selector(value) changes.
    template<typename P, typename S>
    auto select(const P &provider, S selector)
        -> std::decay_t<std::invoke_result_t<S, const typename P::Observed &>>;
    // Makes no dependency: a later change of the provider does not re-create this value.
    template<typename P>
    typename P::Handle read(const P &provider);
    // onChange(previous, next); ends when this value is re-created or disposed.
    template<typename P, typename F>
    void listen(const P &provider, F onChange);
    void onDispose(std::function<void()> disposer) { m_node->addDisposer(std::move(disposer)); }
    // Keeps this auto-dispose value alive unwatched until the link is closed.
    KeepAliveLink keepAlive() { return m_node->keepAlive(); }
    // Calls `end` (a member of `made`, such as stop) when this value is disposed of, if `made`
    // still exists then.
    template<typename C, typename End>
    void endOnDispose(C *made, End end)
    {
        onDispose([guard = QPointer<C>(made), end] {
            if (guard)
                (guard.data()->*end)();
        });
    }
    // Re-creates this provider's value (after the current creation when called inside it).
    void invalidateSelf() { m_node->rebuild(); }
    ProviderContainer &container() const { return m_node->container(); }

private:
    // Not owned. ValueNode and ControllerNode keep their Ref as a member, so the Ref passed to a
    // create function lives as long as the node, across re-creations.
    ProviderNode *m_node;
};

// The node of a value provider: the value is re-created when a watched provider changes and
// its listeners hear of it only when it differs (by operator==, else always).
template<typename T>
class ValueNode final : public ProviderNode
{
public:
    using Create = std::function<T(Ref &)>;
    using Observed = T;
    using Handle = T;

    ValueNode(ProviderContainer &container, ProviderOptions options, Create create)
        : ProviderNode(container, options)
        , m_create(std::move(create))
        , m_ref(*this)
    {}

    // Builds on demand, so it can throw whatever the create function throws. The reference holds
    // until the value is re-created or dropped.
    const T &observed()
    {
        if (!m_value)
            build();
        return *m_value;
    }
    // Returns a copy, which stays usable after the node has replaced its own value.
    T handle() { return observed(); }

protected:
    bool createValue() override
    {
        // The new value is made aside, so the old one is still there to compare with.
        std::optional<T> next;
        try {
            next.emplace(m_create(m_ref));
        } catch (...) {
            // A failed re-creation discards the old value too; the next observed() then tries
            // again instead of returning a stale result.
            m_value.reset();
            throw;
        }
        // A first creation counts as a change. Re-creating 42 as 42 returns false, and 42 as 43
        // returns true.
        const bool changed = !m_value || detail::valuesDiffer(*m_value, *next);
        m_value = std::move(next);
        return changed;
    }
    void dropValue() override { m_value.reset(); }

private:
    Create m_create;
    Ref m_ref;
    std::optional<T> m_value;
};

// Hands the controller to ProviderContainer::retire(). A free function is needed because the
// container is only declared, not yet defined, where ControllerNode uses it.
void retireController(ProviderContainer &container, std::unique_ptr<QObject> controller);

// The node of a controller provider: owns one controller (a QObject with state() and
// stateChanged()); watchers observe its state. A re-created or disposed controller is marked
// dead at once and deleted on the next turn of the event loop, since it may be on the stack.
template<typename C>
class ControllerNode final : public ProviderNode
{
public:
    using Create = std::function<std::unique_ptr<C>(Ref &)>;
    using Observed = std::remove_cvref_t<decltype(std::declval<const C &>().state())>;
    using Handle = C *;

    ControllerNode(ProviderContainer &container, ProviderOptions options, Create create)
        : ProviderNode(container, options)
        , m_create(std::move(create))
        , m_ref(*this)
    {}
    // Covers a node destroyed with its controller still in place. The container must still exist
    // then, because it takes over the controller.
    ~ControllerNode() override { retire(); }

    // The pointer is borrowed. After a re-creation it refers to a retired controller that is soon
    // deleted, so fetch it again rather than store it.
    C *handle()
    {
        if (!m_controller)
            build();
        return m_controller.get();
    }
    const Observed &observed() { return handle()->state(); }

protected:
    bool createValue() override
    {
        // The replacement is made before the old controller is retired, so a create function that
        // throws leaves the current controller untouched here.
        auto next = m_create(m_ref);
        retire();
        m_controller = std::move(next);
        // The controller is also the context object, so the connection ends with it at the latest;
        // the handle is kept so that retire() can cut it sooner.
        m_connection = QObject::connect(m_controller.get(), &C::stateChanged, m_controller.get(),
                                        [this] { notifyListeners(); });
        // A new controller is a new pointer even when its state equals the old one, so it is
        // reported as a change.
        return true;
    }
    void dropValue() override { retire(); }

private:
    void retire()
    {
        if (!m_controller)
            return;
        // The retired controller can outlive this node, and the connected lambda holds a bare
        // pointer to the node. Without the disconnect, a late stateChanged() would call into a
        // destroyed node.
        QObject::disconnect(m_connection);
        // The class may be another QObject that has no markDisposed().
        if constexpr (std::derived_from<C, ControllerBase>)
            m_controller->markDisposed();
        // release() leaves m_controller null, so a second call, as from dropValue() and then the
        // destructor, returns early.
        retireController(container(), std::unique_ptr<QObject>(m_controller.release()));
    }

    Create m_create;
    Ref m_ref;
    std::unique_ptr<C> m_controller;
    QMetaObject::Connection m_connection;
};

// A replacement create function given to a container at creation (tests, the entry point).
struct ProviderOverride
{
    // The address of the provider or family being replaced.
    const void *key = nullptr;
    // Holds exactly the Create type of that provider or family; the container casts it back, and
    // another type would throw std::bad_any_cast.
    std::any create;
};

// A global descriptor: `const Provider<int> answerProvider([](Ref &) { return 42; });`
template<typename NodeT>
class BasicProvider
{
public:
    using Node = NodeT;
    using Observed = typename NodeT::Observed;
    using Handle = typename NodeT::Handle;
    using Create = typename NodeT::Create;

    explicit BasicProvider(Create create, ProviderOptions options = {})
        : m_create(std::move(create))
        , m_options(options)
    {}
    // The address is the identity, so a copy would be a different provider with a value of its
    // own.
    BasicProvider(const BasicProvider &) = delete;
    BasicProvider &operator=(const BasicProvider &) = delete;

    ProviderOverride overrideWith(Create create) const
    {
        return {this, std::any(std::move(create))};
    }
    // Makes the node when the container has none yet.
    std::shared_ptr<Node> nodeIn(ProviderContainer &container) const;
    // Looks the node up without making one; null when there is none.
    std::shared_ptr<Node> existingIn(const ProviderContainer &container) const;

private:
    Create m_create;
    ProviderOptions m_options;
};

template<typename T>
class Provider : public BasicProvider<ValueNode<T>>
{
public:
    using BasicProvider<ValueNode<T>>::BasicProvider;
    ProviderOverride overrideWithValue(T value) const
    {
        // Each creation returns a copy of the value captured here.
        return this->overrideWith([value](Ref &) { return value; });
    }
};

template<typename C>
using ControllerProvider = BasicProvider<ControllerNode<C>>;

// Providers keyed by an argument (compared with ==): `conversationProvider(id)`. One value per
// argument, made on first use; auto-dispose is on unless the options say otherwise.
template<typename NodeT, typename Arg>
class BasicFamily
{
public:
    using Result = std::invoke_result_t<typename NodeT::Create, Ref &>;
    using Create = std::function<Result(Ref &, const Arg &)>;

    // A family together with one argument, usable wherever a provider is. It holds no value
    // itself: two members made with equal arguments find the same node. The family must outlive
    // it.
    class Member
    {
    public:
        using Node = NodeT;
        using Observed = typename NodeT::Observed;
        using Handle = typename NodeT::Handle;

        Member(const BasicFamily *family, Arg arg)
            : m_family(family)
            , m_arg(std::move(arg))
        {}
        std::shared_ptr<Node> nodeIn(ProviderContainer &container) const;
        std::shared_ptr<Node> existingIn(const ProviderContainer &container) const;
        const Arg &argument() const { return m_arg; }

    private:
        const BasicFamily *m_family;
        Arg m_arg;
    };

    explicit BasicFamily(Create create, ProviderOptions options = {true, nullptr})
        : m_create(std::move(create))
        , m_options(options)
    {}
    BasicFamily(const BasicFamily &) = delete;
    BasicFamily &operator=(const BasicFamily &) = delete;

    Member operator()(Arg arg) const { return Member(this, std::move(arg)); }
    ProviderOverride overrideWith(Create create) const
    {
        // Replaces the create function of the whole family; the replacement still receives the
        // argument and can tell members apart.
        return {this, std::any(std::move(create))};
    }

private:
    friend class Member;
    Create m_create;
    ProviderOptions m_options;
};

template<typename T, typename Arg>
using ProviderFamily = BasicFamily<ValueNode<T>, Arg>;
template<typename C, typename Arg>
using ControllerFamily = BasicFamily<ControllerNode<C>, Arg>;

// One per run: holds every created provider value, its watchers and its disposal.
class ProviderContainer : public QObject
{
    Q_OBJECT
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The value (or controller pointer); creates it on first use, subscribes nothing.
    template<typename P>
    typename P::Handle read(const P &provider)
    {
        assertOwnThread();
        auto node = provider.nodeIn(*this);
        auto handle = node->handle();
        // Comes after the handle is taken, because a read leaves no subscription behind to keep an
        // auto-dispose value.
        node->scheduleDisposeCheck();
        return handle;
    }

    // onChange(value) after every change; keeps the value alive until the receiver is
    // destroyed or the subscription closed. A null receiver means: until closed.
    template<typename P, typename F>
    ProviderSubscription watch(QObject *receiver, const P &provider, F onChange)
    {
        assertOwnThread();
        auto node = provider.nodeIn(*this);
        // The callback is stored with the node's subscription, so a strong pointer here would let
        // the node keep itself alive.
        std::weak_ptr<typename P::Node> weak = node;
        return bind(receiver, node->subscribe([weak, live = Liveness(receiver), onChange] {
            // The locked pointer holds the node through onChange, even if the callback closes this
            // subscription.
            if (auto n = weak.lock(); n && live())
                onChange(n->observed());
        }));
    }

    // onChange(previous, next) after every change.
    template<typename P, typename F>
    ProviderSubscription listen(QObject *receiver, const P &provider, F onChange)
    {
        assertOwnThread();
        auto node = provider.nodeIn(*this);
        std::weak_ptr<typename P::Node> weak = node;
        // Reading the value now creates it if needed and gives the first change a true previous
        // value. It sits behind a shared pointer because the callback's own captures are const.
        auto last = std::make_shared<typename P::Observed>(node->observed());
        return bind(receiver, node->subscribe([weak, last, live = Liveness(receiver), onChange] {
            auto n = weak.lock();
            if (!n || !live())
                return;
            typename P::Observed next = n->observed();
            // The new value is stored before onChange runs, so a change made inside the callback
            // reports the right previous value. Going from 1 to 2 passes (1, 2) and leaves 2
            // stored.
            typename P::Observed previous = std::exchange(*last, next);
            onChange(previous, next);
        }));
    }

    // onChange(selected) only when selector(value) changes.
    template<typename P, typename S, typename F>
    ProviderSubscription select(QObject *receiver, const P &provider, S selector, F onChange)
    {
        assertOwnThread();
        using Selected = std::decay_t<std::invoke_result_t<S, const typename P::Observed &>>;
        auto node = provider.nodeIn(*this);
        std::weak_ptr<typename P::Node> weak = node;
        // The selection at subscription time is the first baseline. With a selector for text
        // length, "ab" to "cd" stays silent at 2, while "ab" to "abc" reports 3.
        auto last = std::make_shared<Selected>(selector(node->observed()));
        return bind(receiver,
                    node->subscribe([weak, last, live = Liveness(receiver), selector, onChange] {
                        auto n = weak.lock();
                        if (!n || !live())
                            return;
                        Selected next = selector(n->observed());
                        if (!detail::valuesDiffer(*last, next))
                            return;
                        *last = next;
                        onChange(std::as_const(*last));
                    }));
    }

    template<typename P>
    bool exists(const P &provider) const
    {
        return provider.existingIn(*this) != nullptr;
    }
    // Re-creates an existing value now; watchers hear of it if it changed.
    template<typename P>
    void invalidate(const P &provider)
    {
        // A provider not created yet is left alone; its first use runs the create function anyway.
        if (auto node = provider.existingIn(*this))
            node->rebuild();
    }

    // Internal: used by the descriptors and nodes.
    template<typename NodeT>
    std::shared_ptr<NodeT> plainNode(const void *key, ProviderOptions options,
                                     const typename NodeT::Create &create);
    template<typename NodeT, typename Arg, typename FamilyCreate>
    std::shared_ptr<NodeT> familyNode(const void *family, const Arg &arg, ProviderOptions options,
                                      const FamilyCreate &create);
    ProviderNode *findPlain(const void *key) const;
    template<typename Arg>
    ProviderNode *findMember(const void *family, const Arg &arg) const;
    // The first number is 1 and they only grow, which lets the destructor sort nodes by age.
    quint64 nextCreationOrder() { return ++m_creationCounter; }
    // Application state lives on the UI thread; other threads cross with a queued call.
    void assertOwnThread() const;
    void retire(std::unique_ptr<QObject> object);

private:
    // Tells a receiver that was never given from one that has been destroyed. The pointer is null
    // in both cases, so m_bound remembers which it was: without a receiver the callback stays
    // live, with a destroyed one it does not.
    class Liveness
    {
    public:
        explicit Liveness(QObject *receiver)
            : m_receiver(receiver)
            , m_bound(receiver != nullptr)
        {}
        bool operator()() const { return !m_bound || !m_receiver.isNull(); }

    private:
        QPointer<QObject> m_receiver;
        bool m_bound;
    };

    template<typename Arg>
    struct FamilyMembers
    {
        // A plain list searched from the front, so an argument type needs == but no hash or
        // ordering. The node pointers do not own.
        std::vector<std::pair<Arg, ProviderNode *>> members;
    };

    // Closes the subscription when the receiver is destroyed; with a null receiver it is returned
    // unchanged.
    ProviderSubscription bind(QObject *receiver, ProviderSubscription subscription);
    const std::any *findOverride(const void *key) const;
    void adopt(const std::shared_ptr<ProviderNode> &node, std::function<void()> detach);
    template<typename NodeT, typename Create>
    std::shared_ptr<NodeT> createNode(ProviderOptions options, Create create,
                                      std::function<void()> detach, auto registerNode);
    void flushRetired();

    // Keyed by descriptor or family address and read when a node is created, so an existing value
    // is not affected.
    std::unordered_map<const void *, std::any> m_overrides;
    // The owning map; m_plain and the family lists point into it, and a node's detach function
    // removes it from both places.
    std::unordered_map<ProviderNode *, std::shared_ptr<ProviderNode>> m_nodes;
    std::unordered_map<const void *, ProviderNode *> m_plain;
    // Each entry is a FamilyMembers of the family's own argument type, stored as void. The
    // family's address as key is what makes the cast back correct.
    std::unordered_map<const void *, std::shared_ptr<void>> m_families;
    std::vector<std::unique_ptr<QObject>> m_retired;
    quint64 m_creationCounter = 0;
    // True while a flush is pending, so several controllers retired in one turn share a single
    // timer.
    bool m_flushScheduled = false;
    bool m_destroying = false;
};

// ---- templates ----

template<typename P>
typename P::Observed Ref::watch(const P &provider)
{
    auto dependency = provider.nodeIn(container());
    // Weak, so that being subscribed to a dependency does not keep this node alive.
    std::weak_ptr<ProviderNode> self = m_node->weak_from_this();
    // The subscription is handed to this node as a dependency, which ties it to the current value
    // and not to a receiver.
    m_node->addDependency(dependency->subscribe([self] {
        if (auto node = self.lock())
            node->rebuild();
    }));
    return dependency->observed();
}

template<typename P, typename S>
auto Ref::select(const P &provider, S selector)
    -> std::decay_t<std::invoke_result_t<S, const typename P::Observed &>>
{
    using Selected = std::decay_t<std::invoke_result_t<S, const typename P::Observed &>>;
    auto dependency = provider.nodeIn(container());
    auto last = std::make_shared<Selected>(selector(dependency->observed()));
    std::weak_ptr<ProviderNode> self = m_node->weak_from_this();
    // The callback is held by the dependency's own subscription, so it must not own the dependency
    // either.
    std::weak_ptr<typename P::Node> weakDependency = dependency;
    m_node->addDependency(dependency->subscribe([self, weakDependency, last, selector] {
        auto dependencyNode = weakDependency.lock();
        if (!dependencyNode)
            return;
        Selected next = selector(dependencyNode->observed());
        // An unchanged selection stops here, which spares this node the re-creation that watch()
        // would cause.
        if (!detail::valuesDiffer(*last, next))
            return;
        *last = std::move(next);
        // Re-creation runs the create function again, and its next select() call starts with a
        // baseline of its own.
        if (auto node = self.lock())
            node->rebuild();
    }));
    return *last;
}

template<typename P>
typename P::Handle Ref::read(const P &provider)
{
    return container().read(provider);
}

template<typename P, typename F>
void Ref::listen(const P &provider, F onChange)
{
    // No receiver is given because the node's dependency list, not a QObject, decides when the
    // subscription ends.
    m_node->addDependency(container().listen(nullptr, provider, std::move(onChange)));
}

template<typename NodeT>
std::shared_ptr<typename BasicProvider<NodeT>::Node>
BasicProvider<NodeT>::nodeIn(ProviderContainer &container) const
{
    return container.plainNode<NodeT>(this, m_options, m_create);
}

template<typename NodeT>
std::shared_ptr<typename BasicProvider<NodeT>::Node>
BasicProvider<NodeT>::existingIn(const ProviderContainer &container) const
{
    auto *node = container.findPlain(this);
    // The key belongs to this descriptor, so the node was made as a NodeT and the static cast
    // holds. shared_from_this() joins the existing ownership instead of starting a second one.
    return node ? std::static_pointer_cast<NodeT>(node->shared_from_this()) : nullptr;
}

template<typename NodeT, typename Arg>
std::shared_ptr<NodeT> BasicFamily<NodeT, Arg>::Member::nodeIn(ProviderContainer &container) const
{
    return container.familyNode<NodeT>(m_family, m_arg, m_family->m_options, m_family->m_create);
}

template<typename NodeT, typename Arg>
std::shared_ptr<NodeT>
BasicFamily<NodeT, Arg>::Member::existingIn(const ProviderContainer &container) const
{
    auto *node = container.findMember(m_family, m_arg);
    return node ? std::static_pointer_cast<NodeT>(node->shared_from_this()) : nullptr;
}

template<typename NodeT, typename Create>
std::shared_ptr<NodeT> ProviderContainer::createNode(ProviderOptions options, Create create,
                                                     std::function<void()> detach,
                                                     auto registerNode)
{
    // Nodes must be made as shared pointers, because lookups and subscriptions use
    // shared_from_this() and weak_from_this().
    auto node = std::make_shared<NodeT>(*this, options, std::move(create));
    adopt(node, std::move(detach));
    // Registered before it is built, so a lookup during the create function finds this node
    // instead of making a second one, and a failed build has a complete entry to detach.
    registerNode(node.get());
    try {
        node->build();
    } catch (...) {
        // A failed creation leaves nothing behind; the next use tries again.
        node->dispose();
        // The caller gets the create function's own exception; the local pointer has kept the node
        // alive through dispose().
        throw;
    }
    return node;
}

template<typename NodeT>
std::shared_ptr<NodeT> ProviderContainer::plainNode(const void *key, ProviderOptions options,
                                                    const typename NodeT::Create &create)
{
    if (auto *existing = findPlain(key))
        return std::static_pointer_cast<NodeT>(existing->shared_from_this());
    // Copied because an override may take its place; the descriptor's own function stays as it
    // was.
    auto chosen = create;
    if (const auto *replacement = findOverride(key))
        chosen = std::any_cast<typename NodeT::Create>(*replacement);
    return createNode<NodeT>(
        options, std::move(chosen), [this, key] { m_plain.erase(key); },
        [this, key](ProviderNode *node) { m_plain[key] = node; });
}

template<typename Arg>
ProviderNode *ProviderContainer::findMember(const void *family, const Arg &arg) const
{
    auto it = m_families.find(family);
    if (it == m_families.end())
        return nullptr;
    // The pointer made by the cast is a temporary, but the map's own share keeps the list alive
    // during the loop.
    for (const auto &[key, node] :
         std::static_pointer_cast<FamilyMembers<Arg>>(it->second)->members) {
        if (key == arg)
            return node;
    }
    return nullptr;
}

template<typename NodeT, typename Arg, typename FamilyCreate>
std::shared_ptr<NodeT> ProviderContainer::familyNode(const void *family, const Arg &arg,
                                                     ProviderOptions options,
                                                     const FamilyCreate &create)
{
    if (auto *existing = findMember(family, arg))
        return std::static_pointer_cast<NodeT>(existing->shared_from_this());
    // The first member creates the family's list. It stays in the map after its last member is
    // detached, ready for the next one.
    auto &slot = m_families[family];
    if (!slot)
        slot = std::make_shared<FamilyMembers<Arg>>();
    auto members = std::static_pointer_cast<FamilyMembers<Arg>>(slot);
    FamilyCreate chosen = create;
    if (const auto *replacement = findOverride(family))
        chosen = std::any_cast<FamilyCreate>(*replacement);
    // Binding a copy of the argument gives the node an ordinary create function, so the node types
    // need to know nothing of families.
    typename NodeT::Create bound = [chosen, arg](Ref &ref) { return chosen(ref, arg); };
    // Weak, because the detach function lives in the node and must not keep the list alive.
    std::weak_ptr<FamilyMembers<Arg>> weakMembers = members;
    // The detach function is written before the node exists, so both lambdas share this slot and
    // registration fills it in. createNode() registers before it builds, so the slot is set even
    // when the build fails.
    auto detachFor = std::make_shared<ProviderNode *>(nullptr);
    return createNode<NodeT>(
        options, std::move(bound),
        [weakMembers, detachFor] {
            if (auto list = weakMembers.lock()) {
                // Matches by node rather than by argument, so exactly the entry of the detached
                // node goes.
                std::erase_if(list->members,
                              [&](const auto &entry) { return entry.second == *detachFor; });
            }
        },
        [members, detachFor, arg](ProviderNode *node) {
            *detachFor = node;
            members->members.emplace_back(arg, node);
        });
}

} // namespace halvestra
