#include "talvenet/rtc_session/session_task.h"

#include "talvenet/logger.h"

namespace talvenet {

namespace {

QCoro::Task<void> logged(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logger().error("call session step failed: " + describe(std::current_exception()));
    }
}

} // namespace

void startSessionTask(QCoro::Task<void> task)
{
    // Runs eagerly until its first suspension and frees itself when done.
    logged(std::move(task));
}

std::string describe(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace talvenet
