/*
 * Supplies the desktop system as a client of the host's channel.
 */
#include "features/desktop/desktop_system.h"

#include "features/desktop/mac_desktop_system.h"
#include "features/desktop/no_host_messenger.h"
#include "features/host_channels/host_messenger.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

DesktopSystem::~DesktopSystem() = default;

const Provider<std::shared_ptr<DesktopSystem>> desktopSystemProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopSystem> {
        // Watched so the choice follows the capabilities should they ever be replaced.
        ref.watch(platformCapabilitiesProvider);
        BinaryMessenger *messenger = ref.watch(hostMessengerProvider);
        // The client takes a messenger in either case, so a missing host shows up when a call is
        // made, not while the provider is built.
        return std::make_shared<MacDesktopSystem>(messenger ? *messenger : noHostMessenger());
    },
    {false, "desktopSystemProvider"});

} // namespace halvestra
