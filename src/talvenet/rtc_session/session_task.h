#pragma once

#include <QCoroTask>

#include <exception>
#include <string>

namespace talvenet {

// Starts a step of a call session that nobody awaits; an exception it lets out is logged at
// error level.
void startSessionTask(QCoro::Task<void> task);

// The text of an exception for log lines ("unknown error" for one that is not std::exception).
std::string describe(const std::exception_ptr &error);

} // namespace talvenet
