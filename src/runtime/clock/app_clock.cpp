/*
 * Supplies UTC wall time, a monotonic time and timers that run on the Qt event loop. singleShot
 * and periodic both go through start, which wraps a QTimer in a control owned by the returned
 * AppTimer. The caller must keep that AppTimer, since destroying or overwriting it cancels the
 * timer.
 */
#include "runtime/clock/app_clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace halvestra {

namespace detail {
TimerControl::~TimerControl() = default;
} // namespace detail

namespace {

class QtTimerControl final : public detail::TimerControl
{
public:
    explicit QtTimerControl(QTimer *timer)
        : m_timer(timer)
    {}
    ~QtTimerControl() override { cancel(); }

    void cancel() override
    {
        if (!m_timer)
            return;
        m_timer->stop();
        // The timer may be cancelled from its own timeout; delete it once that has returned.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    // Turns null if the QTimer is deleted elsewhere, so cancel and isActive never touch a dead
    // timer.
    QPointer<QTimer> m_timer;
};

QElapsedTimer &processElapsed()
{
    static QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return elapsed;
}

} // namespace

AppTimer::AppTimer(std::unique_ptr<detail::TimerControl> control)
    : m_control(std::move(control))
{}

AppTimer::AppTimer(AppTimer &&other) noexcept = default;

AppTimer &AppTimer::operator=(AppTimer &&other) noexcept
{
    // Without this check, assigning a timer to itself would cancel it.
    if (this != &other) {
        cancel();
        m_control = std::move(other.m_control);
    }
    return *this;
}

AppTimer::~AppTimer()
{
    cancel();
}

void AppTimer::cancel()
{
    // m_control is emptied before the cancel runs, so a repeated or nested call finds nothing to
    // do.
    if (m_control)
        std::exchange(m_control, nullptr)->cancel();
}

bool AppTimer::isActive() const
{
    return m_control && m_control->isActive();
}

AppClock::~AppClock() = default;

SystemClock::SystemClock()
{
    // Starts the shared stopwatch now, so monotonic counts from the first SystemClock and not from
    // the first reading.
    processElapsed();
}

SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds SystemClock::monotonic() const
{
    return std::chrono::milliseconds(processElapsed().elapsed());
}

AppTimer SystemClock::singleShot(std::chrono::milliseconds delay, std::function<void()> fire)
{
    return start(delay, false, std::move(fire));
}

AppTimer SystemClock::periodic(std::chrono::milliseconds interval, std::function<void()> fire)
{
    return start(interval, true, std::move(fire));
}

AppTimer SystemClock::start(std::chrono::milliseconds interval, bool repeat,
                            std::function<void()> fire)
{
    auto *timer = new QTimer;
    timer->setSingleShot(!repeat);
    timer->setInterval(interval);
    timer->setTimerType(Qt::CoarseTimer);
    // The timer is its own context object, so the connection and the stored callback go away with
    // it.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
    timer->start();
    return AppTimer(std::make_unique<QtTimerControl>(timer));
}

} // namespace halvestra
