#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>

// A budget for a fact to come true. Builds that run several times slower (the sanitizer build)
// stretch every budget by HALVESTRA_WAIT_SCALE; what is waited for stays the same.
inline std::chrono::milliseconds waitBudget(std::chrono::milliseconds budget)
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("HALVESTRA_WAIT_SCALE"));
    return budget * scale;
}

// Spins the event loop until the predicate holds or the timeout passes; tests wait on facts,
// never on fixed sleeps.
template<typename Predicate>
bool waitUntil(Predicate &&predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(waitBudget(timeout));
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
