/*
 * Runs timers against a counter of milliseconds instead of real time. start stores a due time in a
 * map, and advance moves the counter from one due time to the next, running the callbacks on the
 * way.
 */
#include "support/talvenet/manual_timer_service.h"

#include <algorithm>

namespace talvenet::testing {

ManualTimerService::ManualTimerService()
{
    setTimerService(this);
}

ManualTimerService::~ManualTimerService()
{
    // A service installed after this one is left in place.
    if (&timerService() == this)
        setTimerService(nullptr);
}

TimerService::TimerId ManualTimerService::start(std::chrono::milliseconds delay, bool repeating,
                                                std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    // Negative delays count as zero, meaning due at the current time.
    const std::int64_t ms = std::max<std::int64_t>(delay.count(), 0);
    // A zero period would never let the clock move on.
    m_timers[id] = {m_now + ms, repeating ? std::max<std::int64_t>(ms, 1) : 0, std::move(callback)};
    return id;
}

void ManualTimerService::cancel(TimerId id)
{
    m_timers.erase(id);
}

bool ManualTimerService::isActive(TimerId id) const
{
    return m_timers.contains(id);
}

std::int64_t ManualTimerService::nextDueIn() const
{
    if (m_timers.empty())
        return -1;
    std::int64_t due = m_timers.begin()->second.due;
    for (const auto &[id, pending] : m_timers)
        due = std::min(due, pending.due);
    return due - m_now;
}

void ManualTimerService::advance(std::int64_t ms)
{
    const std::int64_t target = m_now + std::max<std::int64_t>(ms, 0);
    // The search restarts after each callback, because a callback may start or cancel timers.
    // During advance(100), a 50 ms timer started at 30 is due at 80 and still fires.
    while (true) {
        auto next = m_timers.end();
        // Ids ascend in the map and the comparison is strict, so on a tie the earlier started
        // timer wins.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= target &&
                (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        m_now = next->second.due;
        // Copied, and the timer rescheduled or erased before the call, so the callback can cancel
        // its own timer without destroying the function that is running.
        std::function<void()> callback = next->second.callback;
        if (next->second.period > 0)
            next->second.due += next->second.period;
        else
            m_timers.erase(next);
        runTimerCallback(callback);
    }
    m_now = target;
}

} // namespace talvenet::testing
