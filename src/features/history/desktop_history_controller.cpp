#include "features/history/desktop_history_controller.h"

#include "runtime/clock/app_clock_provider.h"
#include "runtime/providers/provider_container.h"

#include <QMetaObject>

namespace halvestra {

DesktopHistoryController::DesktopHistoryController(ProviderContainer &container,
                                                   std::shared_ptr<AppClock> clock)
    : HistoryFeed(container)
    , m_clock(std::move(clock))
    , m_reload(m_clock->periodic(reloadEvery, [this] { reloadWhileAlive(); }))
{
    // After the provider has handed the controller out, as the first thing of the next turn.
    QMetaObject::invokeMethod(
        this, [this] { reloadWhileAlive(); }, Qt::QueuedConnection);
}

void DesktopHistoryController::reloadWhileAlive()
{
    // A let-go controller lives until the next turn of the loop; it sends nothing meanwhile.
    if (isAlive())
        reload();
}

const ControllerProvider<DesktopHistoryController> desktopHistoryProvider(
    [](Ref &ref) {
        return std::make_unique<DesktopHistoryController>(ref.container(),
                                                          ref.read(appClockProvider));
    },
    {true, "desktopHistoryProvider"});

} // namespace halvestra
