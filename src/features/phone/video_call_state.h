#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>

#include <chrono>
#include <optional>

namespace halvestra {

// Declared in this order: voice (no video), requesting (this side asked), incoming (the peer
// asked), active (video runs).
enum class VideoPhase { voice, requesting, incoming, active };

// Why video cannot be offered now, in order of precedence.
enum class VideoUnavailable { external, outsideNetwork, peerWithoutVideo, noCamera };

// A one-time explanation shown after falling back to voice.
enum class VideoNotice { declined, peerOutsideNetwork, peerNoCamera, askedOutsideNetwork, failed };

// The member names ("peerWithoutVideo"), used by the views' identities.
QString nameOf(VideoUnavailable reason);
QString nameOf(VideoNotice notice);

// Video inside the current call.
struct VideoCallState
{
    // False only when there is no video engine.
    bool supported = false;
    // The confirmed call that video belongs to.
    std::optional<QString> callId;
    VideoPhase phase = VideoPhase::voice;
    std::optional<VideoUnavailable> unavailable;
    std::optional<VideoNotice> notice;
    // The call is held, conferenced or in a transfer, consultation or add-person.
    bool busy = false;
    bool cameraOn = true;
    // The own picture is shown mirrored while the front camera is in use.
    bool frontCamera = true;
    // The peer's camera as last signalled.
    bool remoteCameraOn = true;
    // The peer's picture stopped arriving although its camera is on.
    bool weakLink = false;
    // Increased whenever the streams change or video ends; views key their renderers on it.
    int streamsRevision = 0;

    bool operator==(const VideoCallState &) const = default;

    bool canRequest() const;
    // Back to voice: the camera flags reset, the given notice, the streams revision increased.
    VideoCallState toVoice(std::optional<VideoNotice> withNotice = std::nullopt) const;
};

struct VideoTimeouts
{
    // Wait for the peer's "seen" once the request went through.
    std::chrono::milliseconds notSeen{6000};
    // Wait for the peer's decision once it has seen the request.
    std::chrono::milliseconds answer{30000};
    bool operator==(const VideoTimeouts &) const = default;
};

extern const Provider<VideoTimeouts> videoTimeoutsProvider;

} // namespace halvestra
