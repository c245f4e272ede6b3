#pragma once

#include "runtime/async/cancel_token.h"

#include <QCoroTask>

#include <chrono>

namespace halvestra {

// Waits on the event loop for at least `duration` (a precise timer: QCoro's coarse one may wake
// a few percent early). Returns false, as soon as it is noticed, when the token is cancelled.
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken token = CancelToken());

// Lets the event loop turn once (input, painting, timers, sockets) and resumes right after,
// without the wait of a timer: long work goes on in slices with this between them.
QCoro::Task<void> nextTurn();

// The pause used by retry loops; tests replace it with one that does not wait.
using Delay = std::function<QCoro::Task<bool>(std::chrono::milliseconds, CancelToken)>;
Delay realDelay();

} // namespace halvestra
