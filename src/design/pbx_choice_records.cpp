#include "design/pbx_choice_records.h"

#include "runtime/platform_capabilities.h"

namespace halvestra {

bool pbxDesktopChoices()
{
    // Deliberately the running system, not the provider: a container override does not reach
    // this rule.
    return PlatformCapabilities::current().isDesktop();
}

} // namespace halvestra
