#pragma once

#include "runtime/clock/app_clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A clock that moves only when the test says so. Timers fire in due order while advance() walks
// time forward, each seeing now() at its own due moment.
class ManualClock final : public halvestra::AppClock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override { return m_elapsed; }
    halvestra::AppTimer singleShot(std::chrono::milliseconds delay,
                                   std::function<void()> fire) override;
    halvestra::AppTimer periodic(std::chrono::milliseconds interval,
                                 std::function<void()> fire) override;

    // Moves time forward by the step, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds step);
    // Sets the wall clock without moving monotonic time or firing timers (a changed system time).
    void setNow(QDateTime now);
    // Timers that are still waiting to fire.
    int activeTimers() const;

    struct Entry;

private:
    halvestra::AppTimer add(std::chrono::milliseconds interval, bool repeat,
                            std::function<void()> fire);

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::chrono::milliseconds m_wallOffset{0};
    std::vector<std::shared_ptr<Entry>> m_entries;
    quint64 m_order = 0;
};
