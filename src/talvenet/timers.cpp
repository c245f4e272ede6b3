/*
 * Runs callbacks after a delay or periodically, by default on QTimer objects in the Qt event loop.
 * setTimeout() and setInterval() start a timer on the current service and wrap its id in a Timer
 * handle, which cancels it when destroyed or reassigned. A handle also watches the service's
 * lifetime token, so it may outlive the service. A QTimer cancelled from its own callback is
 * parked and deleted later, because its signal is still being delivered.
 */
#include "talvenet/timers.h"

#include "talvenet/logger.h"

#include <QTimer>

#include <algorithm>
#include <limits>

#include <unordered_map>
#include <utility>
#include <vector>

namespace talvenet {

namespace {

class EventLoopTimerService final : public TimerService
{
public:
    ~EventLoopTimerService() override
    {
        for (auto &[id, timer] : m_timers)
            delete timer;
        for (QTimer *timer : m_spent)
            delete timer;
    }

    TimerId start(std::chrono::milliseconds delay, bool repeating,
                  std::function<void()> callback) override
    {
        deleteSpent();
        // Ids start at 1, which leaves 0 free to mean "no timer" in m_firing and in empty handles.
        const TimerId id = m_nextId++;
        auto *timer = new QTimer;
        timer->setSingleShot(!repeating);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, callback] {
            // A callback may run a nested event loop in which another timer fires. Putting the
            // outer id back afterwards makes m_firing go 0, 1, 2, 1, 0 when timer 2 fires inside
            // timer 1.
            const TimerId outer = std::exchange(m_firing, id);
            // Done before the callback, so that isActive() is already false inside it. The QTimer,
            // which owns this lambda and its callback, survives in m_spent until the call is over.
            if (!repeating)
                cancel(id);
            runTimerCallback(callback);
            m_firing = outer;
        });
        m_timers.emplace(id, timer);
        // QTimer takes an int of milliseconds: a negative delay becomes 0 and a huge one stops at
        // 2^31 - 1 ms, about 24.8 days.
        timer->start(
            int(std::clamp<std::int64_t>(delay.count(), 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancel(TimerId id) override
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        QTimer *timer = it->second;
        m_timers.erase(it);
        timer->stop();
        // The timer whose signal is running right now is deleted by a later call; any other at
        // once. (A deferred deletion would need an event loop that may never run again.)
        if (id == m_firing) {
            m_spent.push_back(timer);
            return;
        }
        delete timer;
        deleteSpent();
    }

    bool isActive(TimerId id) const override { return m_timers.contains(id); }

private:
    void deleteSpent()
    {
        // While a callback runs, m_spent may hold the very timer that is calling it.
        if (m_firing != 0)
            return;
        for (QTimer *timer : std::exchange(m_spent, {}))
            delete timer;
    }

    std::unordered_map<TimerId, QTimer *> m_timers;
    std::vector<QTimer *> m_spent; // cancelled while firing
    TimerId m_nextId = 1;
    TimerId m_firing = 0; // the timer whose callback runs, 0 for none
};

TimerService *installed = nullptr;

} // namespace

TimerService::TimerService()
    : m_lifetime(std::make_shared<int>(0))
{}

TimerService::~TimerService() = default;

TimerService &timerService()
{
    static EventLoopTimerService eventLoop;
    return installed ? *installed : eventLoop;
}

void setTimerService(TimerService *service)
{
    installed = service;
}

Timer::Timer(TimerService &service, TimerService::TimerId id)
    : m_service(&service)
    , m_serviceLifetime(service.lifetime())
    , m_id(id)
{}

Timer::Timer(Timer &&other) noexcept
    : m_service(std::exchange(other.m_service, nullptr))
    , m_serviceLifetime(std::move(other.m_serviceLifetime))
    , m_id(std::exchange(other.m_id, 0))
{}

Timer &Timer::operator=(Timer &&other) noexcept
{
    if (this != &other) {
        // The old timer must be cancelled before its id is overwritten, or it would run on with no
        // handle able to stop it.
        cancel();
        m_service = std::exchange(other.m_service, nullptr);
        m_serviceLifetime = std::move(other.m_serviceLifetime);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void Timer::cancel()
{
    // An expired token means that the service is gone and m_service dangles, so only the fields
    // are reset.
    if (m_service && !m_serviceLifetime.expired())
        m_service->cancel(m_id);
    m_service = nullptr;
    m_serviceLifetime.reset();
    m_id = 0;
}

bool Timer::isActive() const
{
    return m_service && !m_serviceLifetime.expired() && m_service->isActive(m_id);
}

Timer setTimeout(std::function<void()> callback, std::chrono::milliseconds delay)
{
    TimerService &service = timerService();
    return Timer(service, service.start(delay, false, std::move(callback)));
}

Timer setInterval(std::function<void()> callback, std::chrono::milliseconds period)
{
    TimerService &service = timerService();
    return Timer(service, service.start(period, true, std::move(callback)));
}

void runTimerCallback(const std::function<void()> &callback)
{
    try {
        callback();
    } catch (...) {
        const auto error = std::current_exception();
        logger().error(describeException(error), error);
    }
}

} // namespace talvenet
