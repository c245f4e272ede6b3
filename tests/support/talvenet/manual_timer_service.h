#pragma once

#include "talvenet/timers.h"

#include <cstdint>
#include <map>
#include <utility>

namespace talvenet::testing {

// A clock that moves only when the test says so. Installs itself as the stack's timer service
// for its lifetime.
class ManualTimerService final : public TimerService
{
public:
    ManualTimerService();
    ~ManualTimerService() override;

    TimerId start(std::chrono::milliseconds delay, bool repeating,
                  std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

    std::int64_t now() const { return m_now; }
    // Fires every timer due within the next `ms`, in due-time order (ties in start order),
    // with now() set to each timer's due time while it runs.
    void advance(std::int64_t ms);
    std::size_t pendingCount() const { return m_timers.size(); }
    // Due time of the earliest pending timer relative to now, or -1 when none.
    std::int64_t nextDueIn() const;

private:
    struct Pending
    {
        std::int64_t due;
        std::int64_t period; // 0 for one-shot timers
        std::function<void()> callback;
    };
    std::map<TimerId, Pending> m_timers;
    std::int64_t m_now = 0;
    TimerId m_nextId = 1;
};

} // namespace talvenet::testing
