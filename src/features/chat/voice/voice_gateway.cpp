#include "features/chat/voice/voice_gateway.h"

#include "platform/audio/native_voice_player.h"
#include "platform/audio/voice_recorder.h"

#include <stdexcept>

namespace halvestra {

// The recorder lives in the media engine, which no feature but the phone links: the app's
// container is given it where it is made.
const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider(
    [](Ref &) -> std::shared_ptr<VoiceRecorder> {
        throw std::logic_error("no voice recorder was given to this container");
    },
    {false, "voiceRecorderProvider"});

const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider(
    [](Ref &ref) -> std::shared_ptr<VoicePlayer> {
        auto native = std::make_shared<NativeVoicePlayer>();
        const std::weak_ptr<VoicePlayer> weak = native;
        ref.onDispose([weak] {
            if (auto player = weak.lock())
                player->stop();
        });
        return native;
    },
    {false, "voicePlayerProvider"});

} // namespace halvestra
