#pragma once

#include "runtime/providers/provider_container.h"

namespace halvestra {

class BinaryMessenger;

// The library's end of the native host's channels for this run. The entry point binds it to the
// host's messenger; without a host (tests, tools) it is none and the channel clients stay idle.
extern const Provider<BinaryMessenger *> hostMessengerProvider;

} // namespace halvestra
