#pragma once

#include "runtime/time/app_clock.h"

#include <QDateTime>

#include <chrono>
#include <memory>

// A clock that moves only when the test says so; its timers fire inside advance(), in the order
// they fall due.
class ManualClock final : public halvestra::AppClock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    std::unique_ptr<halvestra::AppTimer> singleShot(std::chrono::milliseconds delay,
                                                    std::function<void()> fire) override;
    std::unique_ptr<halvestra::AppTimer> periodic(std::chrono::milliseconds interval,
                                                  std::function<void()> fire) override;

    // Moves time forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Timers that have not fired (one-shot) or not been cancelled (periodic).
    int pendingTimers() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
