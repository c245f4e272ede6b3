#pragma once

#include "runtime/async/alive_guard.h"

#include <QObject>

#include <utility>

namespace halvestra {

// The QObject side every XController shares: the change signal, disposal by its provider and
// the guards its coroutines re-check after each co_await.
class ControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit ControllerBase(QObject *parent = nullptr);
    ~ControllerBase() override;

    // False once the provider that made this controller disposed or replaced it.
    bool isAlive() const { return !m_disposed; }
    void markDisposed();

    // A guard for the current request; invalid once the controller dies or a newer request
    // starts with nextRequest().
    AliveGuard guard() const;
    // Starts a request that supersedes every earlier one and returns its guard.
    AliveGuard nextRequest();
    quint64 generation() const { return m_generation.current(); }

Q_SIGNALS:
    void stateChanged();

private:
    GenerationCounter m_generation;
    bool m_disposed = false;
};

// A controller over a value-type state (a struct with operator==); stateChanged() is emitted
// only when the value really changed.
template<typename S>
class StateController : public ControllerBase
{
public:
    using State = S;

    const S &state() const { return m_state; }

protected:
    explicit StateController(S initial = S{}, QObject *parent = nullptr)
        : ControllerBase(parent)
        , m_state(std::move(initial))
    {}

    bool setState(S next)
    {
        if (next == m_state)
            return false;
        m_state = std::move(next);
        Q_EMIT stateChanged();
        return true;
    }

private:
    S m_state;
};

} // namespace halvestra
