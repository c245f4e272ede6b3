/*
 * Runs a task inside a wrapper coroutine that catches whatever escapes it and passes it to the
 * caller's handler.
 */
#include "runtime/async/unawaited.h"

#include <QString>

#include <exception>
#include <utility>

namespace halvestra {

namespace {

// Both parameters are taken by value so that they live in the coroutine frame; references would
// dangle once unawaited has returned.
QCoro::Task<void> guarded(QCoro::Task<void> task, TaskErrorHandler onError)
{
    try {
        co_await std::move(task);
    } catch (...) {
        onError(std::current_exception());
    }
}

} // namespace

void unawaited(QCoro::Task<void> task, TaskErrorHandler onError)
{
    Q_ASSERT_X(onError, "unawaited", "every started task needs an error handler");
    if (!onError)
        onError = [](std::exception_ptr error) { std::rethrow_exception(error); };
    // The wrapper runs eagerly until its first suspension and frees itself when done.
    guarded(std::move(task), std::move(onError));
}

void ignoreTaskError(std::exception_ptr) {}

QString describeError(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so "no error" becomes an empty string first.
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace halvestra
