#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class AppClock;

// The app's one clock: the system clock, replaced by a manual clock in tests.
extern const Provider<std::shared_ptr<AppClock>> appClockProvider;

} // namespace halvestra
