#pragma once

#include "platform/webrtc/webrtc_engine.h"
#include "runtime/providers/provider_container.h"

#include <optional>

namespace halvestra {

// How the phone engine's calls get their media. The app leaves it as it is: the system's
// devices, and loopback never used for media. Tests give test sources and keep ICE to
// 127.0.0.1.
struct PhoneMediaSetup
{
    std::optional<webrtc::MediaSettings> media;
    bool loopbackOnly = false;
};

extern const Provider<PhoneMediaSetup> phoneMediaSetupProvider;

} // namespace halvestra
