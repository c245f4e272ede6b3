#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class MethodChannel;

// A method channel of the host by name. Without a host messenger, calls on it fail as a channel
// without a native handler does.
std::shared_ptr<MethodChannel> nativeChannel(Ref &ref, const char *name);

} // namespace halvestra
