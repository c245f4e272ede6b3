#pragma once

#include "runtime/providers/provider_container.h"

namespace halvestra {

class BinaryMessenger;

// The library's end of the native channels. The entry point binds it to the host's messenger;
// without a host (tests, tools) every call fails back as having no handler, as it would before
// the host installs one.
extern const Provider<BinaryMessenger *> hostMessengerProvider;

} // namespace halvestra
