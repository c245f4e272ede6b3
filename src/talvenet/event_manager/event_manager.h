#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace talvenet {

// Base of every event class. Handlers are keyed by the exact class of the event: a handler
// registered for a class never hears its subclasses or base classes.
class EventType
{
public:
    virtual ~EventType() = default;
    virtual std::string toString() const = 0;
};

// Declares the text form (the class name) of an event class.
#define TALVENET_EVENT(Name)                                                                       \
    static constexpr const char *kName = #Name;                                                    \
    std::string toString() const override                                                          \
    {                                                                                              \
        return kName;                                                                              \
    }

// The identity and the lifetime of one registered handler. A handler runs only while some copy
// of its Listener is alive, so an owner that keeps its Listeners as members can never be called
// back after it is destroyed. Registering again with the same Listener replaces the handler and
// moves it to the end of its list.
class Listener
{
public:
    Listener()
        : m_token(std::make_shared<char>(0))
    {}
    bool operator==(const Listener &other) const { return m_token == other.m_token; }

private:
    friend class EventManager;
    std::shared_ptr<char> m_token;
};

class EventManager
{
public:
    EventManager() = default;
    virtual ~EventManager() = default;
    // Handlers belong to the manager they were registered on; copies start empty.
    EventManager(const EventManager &) {}
    EventManager &operator=(const EventManager &) { return *this; }

    template<typename E>
    void on(const Listener &listener, std::function<void(const E &)> handler)
    {
        static_assert(std::is_base_of_v<EventType, E>);
        addListener(typeid(E), listener.m_token,
                    [handler = std::move(handler)](const EventType &event) {
                        handler(static_cast<const E &>(event));
                    });
    }
    // Registers under a new Listener, which the caller keeps for as long as it wants the calls.
    template<typename E>
    [[nodiscard]] Listener on(std::function<void(const E &)> handler)
    {
        Listener listener;
        on<E>(listener, std::move(handler));
        return listener;
    }

    // Unknown class: silent. Known class without this listener: a warning is logged.
    template<typename E>
    void remove(const Listener &listener)
    {
        remove(typeid(E), listener.m_token, E::kName);
    }
    // Removes the listener's handlers of every class, silently.
    void removeAll(const Listener &listener);

    template<typename E>
    bool hasListeners() const
    {
        return hasListeners(typeid(E));
    }

    // Runs every live handler registered for the event's exact class, in order, on a copy of the
    // list: changes made by handlers apply to later emits. A throwing handler is logged at error
    // level and the rest still run.
    void emit(const EventType &event) const;

    // Registers every handler of the other manager here, in its class and list order.
    void addAllEventHandlers(const EventManager &other);

private:
    using Dispatch = std::function<void(const EventType &)>;
    struct Handler
    {
        std::weak_ptr<char> owner;
        const char *key; // identity only, never dereferenced
        Dispatch dispatch;
    };
    struct HandlerList
    {
        std::type_index type;
        std::vector<Handler> handlers;
    };

    void addListener(std::type_index type, const std::shared_ptr<char> &owner, Dispatch dispatch);
    void addHandler(std::type_index type, Handler handler);
    void remove(std::type_index type, const std::shared_ptr<char> &owner, const char *name);
    bool hasListeners(std::type_index type) const;
    HandlerList *find(std::type_index type);
    const HandlerList *find(std::type_index type) const;

    mutable std::vector<HandlerList> m_lists; // in first-registration order
};

} // namespace talvenet
