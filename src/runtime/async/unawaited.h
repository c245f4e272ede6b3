#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

namespace halvestra {

using TaskErrorHandler = std::function<void(std::exception_ptr)>;

// Starts a task nobody awaits. An exception escaping such a task would vanish silently, so the
// caller says what happens to it: report it as state, log it, or (where that is the rule)
// pass ignoreTaskError explicitly.
void unawaited(QCoro::Task<void> task, TaskErrorHandler onError);

// The explicit "a failure here changes nothing" handler.
void ignoreTaskError(std::exception_ptr error);

// The message of an exception_ptr for logs and failure texts ("unknown error" for non-std ones).
QString describeError(const std::exception_ptr &error);

} // namespace halvestra
