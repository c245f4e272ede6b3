#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class VideoCallEngine;

// The phone engine's video side; none when the phone engine does no video.
extern const Provider<std::shared_ptr<VideoCallEngine>> videoCallEngineProvider;

} // namespace halvestra
