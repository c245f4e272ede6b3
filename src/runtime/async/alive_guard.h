#pragma once

#include <QObject>
#include <QPointer>

namespace halvestra {

// Counts the requests of an owner; a request that finds the counter moved on was superseded.
class GenerationCounter
{
public:
    quint64 current() const { return m_value; }
    quint64 advance() { return ++m_value; }

private:
    quint64 m_value = 0;
};

// Captured before a co_await and checked after it: the owner still exists and no newer request
// (or disposal) has moved its generation on. Late results are dropped when it fails.
class AliveGuard
{
public:
    AliveGuard() = default;
    AliveGuard(const QObject *owner, const GenerationCounter &counter)
        : m_owner(const_cast<QObject *>(owner))
        , m_counter(&counter)
        , m_generation(counter.current())
    {}

    bool isValid() const
    {
        // The counter belongs to the owner, so it is read only while the owner exists.
        return m_counter && !m_owner.isNull() && m_counter->current() == m_generation;
    }
    explicit operator bool() const { return isValid(); }
    // The owner still exists, superseded or not: for clean-up of the owner's own bookkeeping.
    bool ownerExists() const { return m_counter && !m_owner.isNull(); }
    quint64 generation() const { return m_generation; }

private:
    QPointer<QObject> m_owner;
    const GenerationCounter *m_counter = nullptr;
    quint64 m_generation = 0;
};

} // namespace halvestra
