#include "features/chat/sync/apply_budget.h"

#include <algorithm>

namespace halvestra {

ApplyBudget::ApplyBudget(qint64 &writeCost)
    : m_writeCost(writeCost)
{
    m_clock.start();
}

void ApplyBudget::restart()
{
    m_clock.restart();
    m_taken = 0;
}

bool ApplyBudget::spent() const
{
    if (m_taken == 0)
        return m_clock.nsecsElapsed() >= sliceNanos;
    return m_clock.nsecsElapsed() + (m_taken + 1) * m_writeCost >= sliceNanos;
}

void ApplyBudget::writing()
{
    m_writeStart = m_clock.nsecsElapsed();
}

void ApplyBudget::written()
{
    if (m_taken > 0) {
        const qint64 cost = (m_clock.nsecsElapsed() - m_writeStart) / m_taken;
        // Half the old figure stays: one write slowed by a busy machine does not halve the
        // next slices on its own.
        m_writeCost = std::max<qint64>(1, (m_writeCost + cost) / 2);
    }
    m_taken = 0;
}

} // namespace halvestra
