#include "talvenet/rtc_session/session_task.h"

#include "talvenet/logger.h"

namespace talvenet {

namespace {

QCoro::Task<void> logged(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logger().error("call session step failed: " + describeException(std::current_exception()));
    }
}

} // namespace

void startSessionTask(QCoro::Task<void> task)
{
    // Runs eagerly until its first suspension and frees itself when done.
    logged(std::move(task));
}

} // namespace talvenet
