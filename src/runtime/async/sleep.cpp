#include "runtime/async/sleep.h"

#include <QTimer>

#include <coroutine>
#include <memory>

namespace halvestra {

namespace {

// Resumes the waiting coroutine on the first of: timer fired, token cancelled. The resume is
// always queued so cancel() never runs the rest of the sleeper inside its caller.
class SleepAwaiter
{
public:
    SleepAwaiter(std::chrono::milliseconds duration, CancelToken token)
        : m_duration(duration)
        , m_token(std::move(token))
    {}

    bool await_ready() const { return m_token.isCancelled() || m_duration.count() <= 0; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { finish(); });
        m_timer->start(m_duration);
        m_callback = m_token.onCancel([this] {
            m_timer->stop();
            QTimer::singleShot(0, m_timer.get(), [this] { finish(); });
        });
    }

    bool await_resume() const { return !m_token.isCancelled(); }

private:
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        m_token.removeCallback(m_callback);
        m_waiter.resume();
    }

    std::chrono::milliseconds m_duration;
    CancelToken m_token;
    std::unique_ptr<QTimer> m_timer;
    std::coroutine_handle<> m_waiter;
    quint64 m_callback = 0;
    bool m_done = false;
};

// Resumes the waiter from an event posted to the loop. The posted call belongs to an object of
// the awaiter, so a waiter destroyed meanwhile is never resumed.
class NextTurnAwaiter
{
public:
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_context = std::make_unique<QObject>();
        QMetaObject::invokeMethod(
            m_context.get(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const {}

private:
    std::unique_ptr<QObject> m_context;
};

} // namespace

QCoro::Task<void> nextTurn()
{
    co_await NextTurnAwaiter();
}

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken token)
{
    co_return co_await SleepAwaiter(duration, token);
}

Delay realDelay()
{
    return [](std::chrono::milliseconds duration, CancelToken token) {
        return sleepFor(duration, std::move(token));
    };
}

} // namespace halvestra
