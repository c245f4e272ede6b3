#pragma once

#include "runtime/providers/future_provider.h"

#include <QString>

#include <optional>

namespace halvestra {

// Whether the app starts at login, as the system reports it now; none when the system cannot
// tell or the question failed. Asked afresh whenever a view watches it again or refreshes it.
extern const FutureProvider<std::optional<bool>> launchAtLoginProvider;

} // namespace halvestra
