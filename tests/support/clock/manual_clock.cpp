#include "support/clock/manual_clock.h"

#include <algorithm>
#include <map>

using namespace std::chrono;

struct ManualClock::State
{
    struct Entry
    {
        milliseconds due;
        milliseconds interval; // zero for a one-shot timer
        std::function<void()> fire;
    };
    QDateTime start;
    milliseconds elapsed{0};
    quint64 nextId = 0;
    // By id: among timers due at the same time, the one started first fires first.
    std::map<quint64, Entry> entries;
};

namespace {

class ManualTimer final : public halvestra::AppTimer
{
public:
    ManualTimer(std::weak_ptr<ManualClock::State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id)
    {}
    ~ManualTimer() override
    {
        if (auto state = m_state.lock())
            state->entries.erase(m_id);
    }

private:
    std::weak_ptr<ManualClock::State> m_state;
    quint64 m_id;
};

std::unique_ptr<halvestra::AppTimer> add(const std::shared_ptr<ManualClock::State> &state,
                                         milliseconds delay, milliseconds interval,
                                         std::function<void()> fire)
{
    const quint64 id = state->nextId++;
    state->entries.emplace(
        id, ManualClock::State::Entry{state->elapsed + std::max(delay, milliseconds(0)), interval,
                                      std::move(fire)});
    return std::make_unique<ManualTimer>(state, id);
}

} // namespace

ManualClock::ManualClock(QDateTime start)
    : m_state(std::make_shared<State>())
{
    m_state->start = std::move(start);
}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const
{
    return m_state->start.addMSecs(m_state->elapsed.count());
}

std::unique_ptr<halvestra::AppTimer> ManualClock::singleShot(milliseconds delay,
                                                             std::function<void()> fire)
{
    return add(m_state, delay, milliseconds(0), std::move(fire));
}

std::unique_ptr<halvestra::AppTimer> ManualClock::periodic(milliseconds interval,
                                                           std::function<void()> fire)
{
    // A zero interval would never let time move on.
    return add(m_state, interval, std::max(interval, milliseconds(1)), std::move(fire));
}

void ManualClock::advance(milliseconds by)
{
    const auto state = m_state;
    const milliseconds target = state->elapsed + by;
    while (true) {
        auto next = std::min_element(state->entries.begin(), state->entries.end(),
                                     [](const auto &a, const auto &b) {
                                         return a.second.due < b.second.due ||
                                                (a.second.due == b.second.due && a.first < b.first);
                                     });
        if (next == state->entries.end() || next->second.due > target)
            break;
        state->elapsed = next->second.due;
        // The callback may cancel or start timers, this one included, so it runs from a copy.
        const std::function<void()> fire = next->second.fire;
        if (next->second.interval.count() > 0) {
            next->second.due += next->second.interval;
        } else {
            next->second.fire = nullptr;
            next->second.due = milliseconds::max();
        }
        fire();
    }
    state->elapsed = target;
}

int ManualClock::pendingTimers() const
{
    return int(std::count_if(m_state->entries.begin(), m_state->entries.end(),
                             [](const auto &entry) { return bool(entry.second.fire); }));
}
