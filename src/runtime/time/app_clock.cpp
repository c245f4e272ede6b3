/*
 * Backs the app's clock with Qt: the time comes from QDateTime, and both timer kinds are one
 * QTimer wrapper that differs only in its repeat flag. The provider at the end hands out this
 * clock as the default.
 */
#include "runtime/time/app_clock.h"

#include <QTimer>

namespace halvestra {

namespace {

class SystemTimer final : public AppTimer
{
public:
    SystemTimer(std::chrono::milliseconds interval, bool repeat, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        // The QTimer is its own context object, so the callback runs in that timer's thread and
        // the connection ends with it.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start(interval);
    }
    ~SystemTimer() override
    {
        // The owner may drop its timer from inside the timer's own callback.
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->stop();
        // Deletion waits for the event loop, because deleting a QTimer while its timeout signal is
        // still running would pull the object from under Qt.
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<AppTimer> SystemClock::singleShot(std::chrono::milliseconds delay,
                                                  std::function<void()> fire)
{
    return std::make_unique<SystemTimer>(delay, false, std::move(fire));
}

std::unique_ptr<AppTimer> SystemClock::periodic(std::chrono::milliseconds interval,
                                                std::function<void()> fire)
{
    return std::make_unique<SystemTimer>(interval, true, std::move(fire));
}

const Provider<std::shared_ptr<AppClock>> appClockProvider([](Ref &) -> std::shared_ptr<AppClock> {
    return std::make_shared<SystemClock>();
});

} // namespace halvestra
