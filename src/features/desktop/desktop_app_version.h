#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>

namespace halvestra {

// The app's own version as its package says; empty while unknown.
extern const Provider<QString> desktopAppVersionProvider;

} // namespace halvestra
