#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>

namespace halvestra {

// Thrown by work that noticed its token was cancelled.
class CancelledException : public std::runtime_error
{
public:
    CancelledException()
        : std::runtime_error("cancelled")
    {}
};

// A shared cancellation flag: copies share one state. QCoro 0.8 tasks cannot be cancelled, so
// long work takes a token, checks it after each step and aborts what it waits on when told.
class CancelToken
{
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const;

    // Runs callback once on cancel (at once when already cancelled). Returns an id for
    // removeCallback; the callbacks run in the order they were added.
    quint64 onCancel(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace halvestra
