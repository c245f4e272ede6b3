/*
 * Builds the shared SystemClock that readers of the provider get, typed as the AppClock interface.
 */
#include "runtime/clock/app_clock_provider.h"

#include "runtime/clock/app_clock.h"

namespace halvestra {

const Provider<std::shared_ptr<AppClock>> appClockProvider(
    [](Ref &) -> std::shared_ptr<AppClock> { return std::make_shared<SystemClock>(); },
    {false, "appClockProvider"});

} // namespace halvestra
