/*
 * Builds the call-UI channel through nativeChannel, which falls back to an unanswered channel
 * without a messenger.
 */
#include "features/host_channels/call_ui_channel.h"

#include "channels/channel_names.h"
#include "features/host_channels/native_channel.h"

namespace halvestra {

const Provider<std::shared_ptr<MethodChannel>> callUiChannelProvider([](Ref &ref) {
    return nativeChannel(ref, callUiChannelName);
});

} // namespace halvestra
