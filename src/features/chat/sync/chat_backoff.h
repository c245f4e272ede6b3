#pragma once

#include "runtime/providers/provider_container.h"

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace halvestra {

// The wait before reconnect attempt n of the chat stream.
using ChatBackoff = std::function<std::chrono::milliseconds(int attempt)>;
// A whole number from 0 up to but not including the bound.
using RandomBelow = std::function<qint64(qint64 bound)>;

// c = 2^min(n, 5) capped at 30; c x 800 ms plus a random part below c x 400 ms, so that clients
// dropped together do not come back together.
std::chrono::milliseconds chatBackoffDelay(int attempt, const RandomBelow &random);

// Over one random generator for the run.
extern const Provider<ChatBackoff> chatBackoffProvider;

} // namespace halvestra
