#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace talvenet {

// Where the stack's timers run. The default runs them on the Qt event loop; tests install a
// manual clock so that 32 s and 60 s timers fire at once.
class TimerService
{
public:
    using TimerId = std::uint64_t;

    TimerService();
    virtual ~TimerService();

    // Calls back once after `delay`, or every `delay` when repeating. Ids are never reused.
    virtual TimerId start(std::chrono::milliseconds delay, bool repeating,
                          std::function<void()> callback) = 0;
    // Unknown, fired or already cancelled ids are ignored.
    virtual void cancel(TimerId id) = 0;
    virtual bool isActive(TimerId id) const = 0;

    // Outlives the service only as an expired token, so timer handles never reach a dead one.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<int> m_lifetime;
};

// The installed service, or the event-loop service.
TimerService &timerService();
// Installs a service (not owned); nullptr restores the event-loop service.
void setTimerService(TimerService *service);

// A running timer owned by whoever holds it: destroying or reassigning the handle cancels the
// timer, so a callback never runs after its owner is gone.
class Timer
{
public:
    Timer() = default;
    Timer(TimerService &service, TimerService::TimerId id);
    ~Timer() { cancel(); }
    Timer(Timer &&other) noexcept;
    Timer &operator=(Timer &&other) noexcept;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    void cancel();
    bool isActive() const;

private:
    TimerService *m_service = nullptr;
    std::weak_ptr<void> m_serviceLifetime;
    TimerService::TimerId m_id = 0;
};

// Callback exceptions are logged at error level and never leave the timer.
[[nodiscard]] Timer setTimeout(std::function<void()> callback, std::chrono::milliseconds delay);
[[nodiscard]] Timer setInterval(std::function<void()> callback, std::chrono::milliseconds period);
inline void clearTimeout(Timer &timer)
{
    timer.cancel();
}

// Runs a timer callback, logging instead of letting an exception escape into the event loop.
void runTimerCallback(const std::function<void()> &callback);

} // namespace talvenet
