#pragma once

#include "runtime/providers/provider_container.h"

#include <functional>

namespace halvestra {

// Asked as each call arrives, before anything rings: true declines it at once as busy. Empty (the
// default): no call is declined; the desktop puts its quiet hours here where the app's container
// is made (`quietHoursDecline`).
using IncomingCallDecline = std::function<bool()>;

extern const Provider<IncomingCallDecline> incomingCallDeclineProvider;

} // namespace halvestra
