#pragma once

#include "runtime/providers/provider_container.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace halvestra {

// A running timer. Destroying it cancels it; its owner keeps it for as long as it may fire.
class AppTimer
{
public:
    virtual ~AppTimer() = default;
};

// The app's one source of "now" and of timers, read through the provider container, so that
// tests can move time by hand (a manual clock in tests/support/clock).
class AppClock
{
public:
    virtual ~AppClock() = default;

    // The current time, in UTC.
    virtual QDateTime now() const = 0;
    // Calls `fire` once, `delay` from now.
    [[nodiscard]] virtual std::unique_ptr<AppTimer> singleShot(std::chrono::milliseconds delay,
                                                               std::function<void()> fire) = 0;
    // Calls `fire` every `interval`, the first time one interval from now.
    [[nodiscard]] virtual std::unique_ptr<AppTimer> periodic(std::chrono::milliseconds interval,
                                                             std::function<void()> fire) = 0;
};

// The system's time and the event loop's precise timers.
class SystemClock final : public AppClock
{
public:
    QDateTime now() const override;
    std::unique_ptr<AppTimer> singleShot(std::chrono::milliseconds delay,
                                         std::function<void()> fire) override;
    std::unique_ptr<AppTimer> periodic(std::chrono::milliseconds interval,
                                       std::function<void()> fire) override;
};

extern const Provider<std::shared_ptr<AppClock>> appClockProvider;

} // namespace halvestra
