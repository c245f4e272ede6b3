/*
 * Counts live tickets and signals when the count returns to zero, which is what settle() waits
 * for. A move hands a ticket's share over without changing the count.
 */
#include "runtime/storage/pending_writes.h"

#include "runtime/async/signal_wait.h"

namespace halvestra {

PendingWrites::Ticket::Ticket(PendingWrites *owner)
    : m_owner(owner)
{
    if (owner)
        ++owner->m_count;
}

PendingWrites::Ticket::Ticket(Ticket &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
{}

PendingWrites::Ticket &PendingWrites::Ticket::operator=(Ticket &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
    }
    return *this;
}

PendingWrites::Ticket::~Ticket()
{
    release();
}

void PendingWrites::Ticket::release()
{
    PendingWrites *owner = std::exchange(m_owner, nullptr);
    if (!owner)
        return;
    // With two open tickets, the first release goes from 2 to 1 silently and the second reaches 0
    // and signals.
    if (--owner->m_count == 0)
        Q_EMIT owner->settled();
}

QCoro::Task<bool> PendingWrites::settle(std::chrono::milliseconds limit)
{
    // With nothing pending no signal is due, so waiting could use up the whole limit.
    if (m_count == 0)
        co_return true;
    const auto done = co_await waitForSignal(this, &PendingWrites::settled, limit);
    co_return done.has_value();
}

const Provider<std::shared_ptr<PendingWrites>>
    pendingWritesProvider([](Ref &) { return std::make_shared<PendingWrites>(); },
                          {false, "pendingWritesProvider"});

} // namespace halvestra
