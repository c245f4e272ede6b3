#pragma once

// Internal to the engine: GStreamer start-up, the element check and the way every GStreamer
// thread hands work to the Qt event loop.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

typedef struct _GstElement GstElement;

namespace halvestra::webrtc {

void ensureGstInitialized();
// Element factories from `names` that this machine lacks.
QStringList missingElements(const QStringList &names);

// A GStreamer callback may run on any streaming or ICE thread, also while its owner is being
// destroyed. It holds this anchor and posts through it; the owner detaches the anchor first
// thing in its destructor, after which posts are dropped.
class LoopAnchor
{
public:
    explicit LoopAnchor(QObject *target)
        : m_target(target)
    {}

    void post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
    }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
};

// A one-shot result that a coroutine awaits and the Qt loop completes.
template<typename T>
class Completion
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

public:
    Completion()
        : m_state(std::make_shared<State>())
    {}

    void complete(T value) const
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }
    bool isDone() const { return m_state->done; }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> handle) const { m_state->waiter = handle; }
    T await_resume() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return std::move(*m_state->value);
    }

private:
    void finish() const
    {
        m_state->done = true;
        if (auto waiter = std::exchange(m_state->waiter, nullptr))
            waiter.resume();
    }
    std::shared_ptr<State> m_state;
};

} // namespace halvestra::webrtc
