#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class MethodChannel;

// "io.tamor.halvestra/call_ui" over the host's messenger. Without one, calls on it fail as a
// channel without a native handler does.
extern const Provider<std::shared_ptr<MethodChannel>> callUiChannelProvider;

} // namespace halvestra
