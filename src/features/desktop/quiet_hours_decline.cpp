#include "features/desktop/quiet_hours_decline.h"

#include "features/desktop/desktop_preferences_controller.h"
#include "features/phone/incoming_call_decline.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>

namespace halvestra {

ProviderOverride quietHoursDecline()
{
    return incomingCallDeclineProvider.overrideWith([](Ref &ref) -> IncomingCallDecline {
        if (!ref.read(platformCapabilitiesProvider).isDesktop())
            return {};
        return [container = QPointer<ProviderContainer>(&ref.container())] {
            if (!container)
                return false;
            const DesktopPreferences preferences =
                container->read(desktopPreferencesProvider)->state();
            return preferences.declineCallsWhenQuiet &&
                   preferences.quietAt(container->read(desktopClockProvider)());
        };
    });
}

} // namespace halvestra
