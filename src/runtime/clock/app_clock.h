#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace halvestra {

namespace detail {
// What a clock keeps for one running timer; cancel() must keep it from firing again.
class TimerControl
{
public:
    virtual ~TimerControl();
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
} // namespace detail

// A running timer of an AppClock. It stops when cancelled or destroyed, so a member timer dies
// with its owner and never fires into a deleted object.
class AppTimer
{
public:
    AppTimer() = default;
    explicit AppTimer(std::unique_ptr<detail::TimerControl> control);
    AppTimer(AppTimer &&other) noexcept;
    AppTimer &operator=(AppTimer &&other) noexcept;
    AppTimer(const AppTimer &) = delete;
    AppTimer &operator=(const AppTimer &) = delete;
    ~AppTimer();

    void cancel();
    // A one-shot timer is inactive once it has fired.
    bool isActive() const;

private:
    std::unique_ptr<detail::TimerControl> m_control;
};

// Time as the app reads it: wall-clock "now", a monotonic reading for elapsed time, and
// one-shot and periodic timers. Every feature takes it from appClockProvider, so tests can
// move time by hand instead of waiting.
class AppClock
{
public:
    virtual ~AppClock();

    // The current moment in UTC.
    virtual QDateTime now() const = 0;
    // A reading that only moves forward; only differences between readings mean something.
    virtual std::chrono::milliseconds monotonic() const = 0;
    // Runs fire once after the delay, on the UI thread.
    [[nodiscard]] virtual AppTimer singleShot(std::chrono::milliseconds delay,
                                              std::function<void()> fire) = 0;
    // Runs fire every interval until the timer is cancelled, on the UI thread.
    [[nodiscard]] virtual AppTimer periodic(std::chrono::milliseconds interval,
                                            std::function<void()> fire) = 0;
};

// The real clock: QTimer on the thread that starts the timer, system time for now().
class SystemClock final : public AppClock
{
public:
    SystemClock();
    ~SystemClock() override;

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override;
    AppTimer singleShot(std::chrono::milliseconds delay, std::function<void()> fire) override;
    AppTimer periodic(std::chrono::milliseconds interval, std::function<void()> fire) override;

private:
    AppTimer start(std::chrono::milliseconds interval, bool repeat, std::function<void()> fire);
};

} // namespace halvestra
