#pragma once

#include "runtime/platform_capabilities.h"

namespace halvestra {

// The system a text that names the computer's own places (menu bar, notification area, login)
// is worded for: the one the app runs on, as the look and the keys already follow the host.
enum class HostSystem { macos, windows, linuxDesktop };

// Windows when the app serves Windows; macOS only when built for a macOS host; else Linux.
HostSystem hostSystemFor(AppOs os);

} // namespace halvestra
