/*
 * Chooses the updater for the operating system and defines the one that does nothing. Windows gets
 * an updater built on an installer system, macOS one that talks over the host messenger, and any
 * other system the unsupported one. Callers see only the shared base type, so they need no
 * platform checks of their own.
 */
#include "features/desktop/desktop_updater.h"

#include "features/desktop/mac_desktop_updater.h"
#include "features/desktop/no_host_messenger.h"
#include "features/desktop/windows_desktop_updater.h"
#include "features/host_channels/host_messenger.h"
#include "runtime/platform_capabilities.h"
#include "updates/installer_system.h"

#include <QCoreApplication>

namespace halvestra {

DesktopUpdater::~DesktopUpdater() = default;

// Completes at once without emitting an event; the co_return is what makes the empty body a
// coroutine.
QCoro::Task<void> UnsupportedDesktopUpdater::start(QString)
{
    co_return;
}

QCoro::Task<void> UnsupportedDesktopUpdater::check(bool)
{
    co_return;
}

QCoro::Task<void> UnsupportedDesktopUpdater::download()
{
    co_return;
}

QCoro::Task<void> UnsupportedDesktopUpdater::cancel()
{
    co_return;
}

QCoro::Task<void> UnsupportedDesktopUpdater::installAndRelaunch()
{
    co_return;
}

const Provider<std::shared_ptr<DesktopUpdater>> desktopUpdaterProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopUpdater> {
        switch (ref.watch(platformCapabilitiesProvider).os) {
        case AppOs::windows:
            return std::make_shared<WindowsDesktopUpdater>(
                makeInstallerSystem([] { QCoreApplication::exit(0); }));
        case AppOs::macos: {
            // The updater takes a reference, so a null messenger is replaced by the no-host one
            // before it is dereferenced.
            BinaryMessenger *messenger = ref.watch(hostMessengerProvider);
            return std::make_shared<MacDesktopUpdater>(messenger ? *messenger : noHostMessenger());
        }
        default:
            return std::make_shared<UnsupportedDesktopUpdater>();
        }
    },
    {false, "desktopUpdaterProvider"});

} // namespace halvestra
