#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>

namespace halvestra {

// Asked as each call arrives, before anything rings: resolves true to decline it at once as busy.
// It may take its time (the desktop first waits for its stored preferences); the call neither
// rings nor shows until it has resolved. Empty (the default): no call is declined, and calls ring
// at once; the desktop puts its quiet hours here where the app's container is made
// (`quietHoursDecline`).
using IncomingCallDecline = std::function<QCoro::Task<bool>()>;

extern const Provider<IncomingCallDecline> incomingCallDeclineProvider;

} // namespace halvestra
