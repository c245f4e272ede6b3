#pragma once

#include "runtime/providers/provider_container.h"

#include <functional>

namespace halvestra {

// What the compact call windows need of the ringing and of the window modes, through values the
// container hands out, so they are filled where those live.

// Stops the ringtone on this computer; the call keeps ringing for the phone system.
extern const Provider<std::function<void()>> desktopRingStopProvider;
// Back to the full main window in front of the others.
extern const Provider<std::function<void()>> desktopOpenMainProvider;

} // namespace halvestra
