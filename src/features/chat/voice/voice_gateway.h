#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class VoicePlayer;
class VoiceRecorder;

// The run's one microphone recorder (the media engine's, which the entry point gives) and one
// voice-note player (the native one unless a test gives another).
extern const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider;
extern const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider;

} // namespace halvestra
