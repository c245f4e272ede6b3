/*
 * Checks the served system first, then the platform the code was built for.
 */
#include "l10n/host_system.h"

namespace halvestra {

HostSystem hostSystemFor(AppOs os)
{
    if (os == AppOs::windows)
        return HostSystem::windows;
#ifdef Q_OS_MACOS
    return HostSystem::macos;
#else
    return HostSystem::linuxDesktop;
#endif
}

} // namespace halvestra
