#pragma once

#include "runtime/providers/provider_container.h"

namespace halvestra {

class BinaryMessenger;

// The library's end of the native host's channels. The entry point sets it to what the host
// handed over; elsewhere (tests, tools) it is none and channel calls find no native side.
extern const Provider<BinaryMessenger *> hostMessengerProvider;

} // namespace halvestra
