#include "features/desktop/quiet_hours_decline.h"

#include "features/desktop/desktop_preferences_controller.h"
#include "features/phone/incoming_call_decline.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>

namespace halvestra {

namespace {

// A call that arrives before the stored preferences are read waits for them: the defaults
// would ring through the quiet hours the user set, or on settings the user changed.
QCoro::Task<bool> declineWhenQuiet(QPointer<ProviderContainer> container)
{
    if (!container)
        co_return false;
    const QPointer<DesktopPreferencesController> preferences =
        container->read(desktopPreferencesProvider);
    auto restoring = preferences->restored(storedPreferencesWait);
    co_await std::move(restoring);
    if (!container || !preferences)
        co_return false;
    if (!preferences->isRestored())
        qCWarning(desktopPreferencesLog, "the stored preferences were not read in time; an "
                                         "arriving call is decided with those in force");
    const DesktopPreferences current = preferences->state();
    co_return current.declineCallsWhenQuiet &&current.quietAt(
        container->read(desktopClockProvider)());
}

} // namespace

ProviderOverride quietHoursDecline()
{
    return incomingCallDeclineProvider.overrideWith([](Ref &ref) -> IncomingCallDecline {
        if (!ref.read(platformCapabilitiesProvider).isDesktop())
            return {};
        return [container = QPointer<ProviderContainer>(&ref.container())] {
            return declineWhenQuiet(container);
        };
    });
}

} // namespace halvestra
