#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace halvestra {

namespace detail {

template<typename F>
struct SignalArgs;
template<typename R, typename C, typename... A>
struct SignalArgs<R (C::*)(A...)>
{
    using Tuple = std::tuple<std::decay_t<A>...>;
    static constexpr std::size_t count = sizeof...(A);
};
template<typename R, typename C, typename... A>
struct SignalArgs<R (C::*)(A...) const> : SignalArgs<R (C::*)(A...)>
{};

template<typename Tuple>
struct SignalResult
{
    using type = Tuple;
};
template<>
struct SignalResult<std::tuple<>>
{
    using type = std::tuple<>;
};
template<typename A>
struct SignalResult<std::tuple<A>>
{
    using type = A;
};

template<typename Obj, typename Signal>
class SignalAwaiter
{
public:
    using Args = typename SignalArgs<Signal>::Tuple;
    using Value = typename SignalResult<Args>::type;

    SignalAwaiter(Obj *object, Signal signal, std::chrono::milliseconds timeout)
        : m_object(object)
        , m_signal(signal)
        , m_timeout(timeout)
    {}
    SignalAwaiter(SignalAwaiter &&) = default; // only before it is awaited

    bool await_ready() const { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_context = std::make_unique<QObject>();
        QObject::connect(m_object.data(), m_signal, m_context.get(), [this](auto &&...args) {
            finish(Value(std::forward<decltype(args)>(args)...));
        });
        // A sender that goes away can never emit: the wait ends empty instead of hanging.
        QObject::connect(m_object.data(), &QObject::destroyed, m_context.get(),
                         [this] { finish(std::nullopt); });
        if (m_timeout.count() >= 0) {
            auto *timer = new QTimer(m_context.get());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, m_context.get(),
                             [this] { finish(std::nullopt); });
            timer->start(m_timeout);
        }
    }

    std::optional<Value> await_resume() { return std::move(m_result); }

private:
    void finish(std::optional<Value> result)
    {
        if (m_done)
            return;
        m_done = true;
        m_result = std::move(result);
        // Disconnect before resuming: the waiter may destroy the sender.
        m_context.reset();
        m_waiter.resume();
    }

    QPointer<Obj> m_object;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QObject> m_context;
    std::coroutine_handle<> m_waiter;
    std::optional<Value> m_result;
    bool m_done = false;
};

} // namespace detail

// co_await waitForSignal(socket, &QWebSocket::connected, 3s): the signal's argument (none: an
// empty tuple; several: a tuple), or nullopt when the timeout passed first or the sender was
// destroyed. A negative timeout waits without limit.
template<typename Obj, typename Signal>
auto waitForSignal(Obj *object, Signal signal,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
{
    return detail::SignalAwaiter<Obj, Signal>(object, signal, timeout);
}

} // namespace halvestra
