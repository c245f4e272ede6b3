#pragma once

#include "runtime/providers/provider_container.h"

namespace halvestra {

// The phone's decline of arriving calls on a computer: while quiet hours last and the
// preferences say to decline then. Phones decline nothing.
ProviderOverride quietHoursDecline();

} // namespace halvestra
