#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace halvestra {

// Store writes still in flight. Quitting waits for them (for a bounded time), so a change made
// just before the user quits is not lost with the process.
class PendingWrites : public QObject
{
    Q_OBJECT
public:
    // Held for the duration of one write; the write counts as pending until it is destroyed.
    class Ticket
    {
    public:
        Ticket() = default;
        explicit Ticket(PendingWrites *owner);
        Ticket(Ticket &&other) noexcept;
        Ticket &operator=(Ticket &&other) noexcept;
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        ~Ticket();

    private:
        void release();
        QPointer<PendingWrites> m_owner;
    };

    Ticket begin() { return Ticket(this); }
    int count() const { return m_count; }

    // Resolves once no write is pending, or when `limit` has passed; true when all settled.
    QCoro::Task<bool> settle(std::chrono::milliseconds limit);

Q_SIGNALS:
    void settled();

private:
    int m_count = 0;
};

// The run's one tracker; every store that writes asynchronously registers its writes here.
extern const Provider<std::shared_ptr<PendingWrites>> pendingWritesProvider;

} // namespace halvestra
