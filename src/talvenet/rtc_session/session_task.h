#pragma once

#include <QCoroTask>

namespace talvenet {

// Starts a step of a call session that nobody awaits; an exception it lets out is logged at
// error level.
void startSessionTask(QCoro::Task<void> task);

} // namespace talvenet
