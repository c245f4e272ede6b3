#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class MethodChannel;

// "io.tamor.halvestra/lock_screen" over the host's messenger (Android's lock-screen service).
extern const Provider<std::shared_ptr<MethodChannel>> lockScreenChannelProvider;

} // namespace halvestra
