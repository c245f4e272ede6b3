#include "talvenet/timers.h"

#include "talvenet/logger.h"

#include <QTimer>

#include <algorithm>
#include <limits>

#include <unordered_map>

namespace talvenet {

namespace {

class EventLoopTimerService final : public TimerService
{
public:
    ~EventLoopTimerService() override
    {
        for (auto &[id, timer] : m_timers)
            delete timer;
    }

    TimerId start(std::chrono::milliseconds delay, bool repeating,
                  std::function<void()> callback) override
    {
        const TimerId id = m_nextId++;
        auto *timer = new QTimer;
        timer->setSingleShot(!repeating);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, callback] {
            if (!repeating)
                cancel(id);
            runTimerCallback(callback);
        });
        m_timers.emplace(id, timer);
        timer->start(
            int(std::clamp<std::int64_t>(delay.count(), 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancel(TimerId id) override
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        // The timer may be the one whose signal is running right now.
        it->second->deleteLater();
        m_timers.erase(it);
    }

    bool isActive(TimerId id) const override { return m_timers.contains(id); }

private:
    std::unordered_map<TimerId, QTimer *> m_timers;
    TimerId m_nextId = 1;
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
        cancel();
        m_service = std::exchange(other.m_service, nullptr);
        m_serviceLifetime = std::move(other.m_serviceLifetime);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void Timer::cancel()
{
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
