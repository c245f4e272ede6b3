#pragma once

#include "runtime/providers/provider_container.h"

#include <functional>

namespace halvestra {

// Asked as each call arrives, before anything rings: true declines it at once as busy (the
// desktop's quiet hours with their decline). Empty: no call is declined.
using IncomingCallDecline = std::function<bool()>;

extern const Provider<IncomingCallDecline> incomingCallDeclineProvider;

} // namespace halvestra
