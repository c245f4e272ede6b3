/*
 * Builds the lock-screen channel through nativeChannel, which watches the host messenger and needs
 * only the name.
 */
#include "features/host_channels/lock_screen_channel.h"

#include "channels/channel_names.h"
#include "features/host_channels/native_channel.h"

namespace halvestra {

const Provider<std::shared_ptr<MethodChannel>> lockScreenChannelProvider([](Ref &ref) {
    return nativeChannel(ref, lockScreenChannelName);
});

} // namespace halvestra
