/*
 * Runs timers on simulated time. Every timer is a shared entry in one list, due on the monotonic
 * scale; the control given to the caller only watches its entry and marks it inactive. advance()
 * drops inactive entries, picks the earliest due, moves time to it and fires it, until none is due
 * within the step. Wall time is the start plus elapsed time plus an offset that only setNow()
 * changes.
 */
#include "support/clock/manual_clock.h"

#include <algorithm>

using namespace halvestra;

struct ManualClock::Entry
{
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds interval{0};
    bool repeat = false;
    bool active = true;
    // Breaks ties between equal due times: the lower number, scheduled earlier, fires first.
    quint64 order = 0;
    std::function<void()> fire;
};

namespace {

// Holds the entry weakly, so a control that outlives the clock or its finished entry reports
// inactive and cancels nothing.
class ManualTimerControl final : public detail::TimerControl
{
public:
    explicit ManualTimerControl(std::weak_ptr<ManualClock::Entry> entry)
        : m_entry(std::move(entry))
    {}
    void cancel() override
    {
        if (auto entry = m_entry.lock())
            entry->active = false;
    }
    bool isActive() const override
    {
        auto entry = m_entry.lock();
        return entry && entry->active;
    }

private:
    std::weak_ptr<ManualClock::Entry> m_entry;
};

} // namespace

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start))
{}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs((m_elapsed + m_wallOffset).count());
}

AppTimer ManualClock::singleShot(std::chrono::milliseconds delay, std::function<void()> fire)
{
    return add(delay, false, std::move(fire));
}

AppTimer ManualClock::periodic(std::chrono::milliseconds interval, std::function<void()> fire)
{
    return add(interval, true, std::move(fire));
}

AppTimer ManualClock::add(std::chrono::milliseconds interval, bool repeat,
                          std::function<void()> fire)
{
    auto entry = std::make_shared<Entry>();
    entry->due = m_elapsed + interval;
    entry->interval = interval;
    entry->repeat = repeat;
    entry->order = ++m_order;
    entry->fire = std::move(fire);
    m_entries.push_back(entry);
    return AppTimer(std::make_unique<ManualTimerControl>(entry));
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const auto target = m_elapsed + step;
    for (;;) {
        // Repeated on every pass, because a callback may have cancelled other timers.
        std::erase_if(m_entries, [](const auto &entry) { return !entry->active; });
        auto next =
            std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        // Keeps the entry alive while its callback adds timers, which may reallocate the list.
        const std::shared_ptr<Entry> entry = *next;
        m_elapsed = entry->due;
        // Rescheduled before firing, so the callback can cancel it. With a 10 ms interval,
        // advance(25) fires at 10 and 20 and leaves it due at 30.
        if (entry->repeat) {
            // A zero interval would fire forever within one step.
            entry->due += std::max(entry->interval, std::chrono::milliseconds(1));
            entry->order = ++m_order;
        } else {
            entry->active = false;
        }
        auto fire = entry->fire;
        fire();
    }
    m_elapsed = target;
}

void ManualClock::setNow(QDateTime now)
{
    // With 5 s elapsed and a new time 60 s after the start, the offset is 55 s.
    m_wallOffset = std::chrono::milliseconds(m_start.msecsTo(now)) - m_elapsed;
}

int ManualClock::activeTimers() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto &entry) { return entry->active; }));
}
