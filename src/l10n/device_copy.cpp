#include "l10n/device_copy.h"

#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

DeviceCopy::DeviceCopy(const AppLocalizations &l10n, bool desktop)
    : m_l10n(&l10n)
    , m_desktop(desktop)
{}

// The running system decides, read at each call; a capabilities value given to the provider
// container (as tests do for layouts) does not change the wording.
DeviceCopy AppLocalizations::onDevice() const
{
    return DeviceCopy(*this, PlatformCapabilities::current().isDesktop());
}

QString DeviceCopy::pick(const DeviceText &forms) const
{
    return m_l10n->device(m_desktop, forms);
}

} // namespace halvestra
