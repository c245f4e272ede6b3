#include "app/desktop/call_window_seams.h"

#include "app/desktop/desktop_window.h"
#include "features/history/history_call.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

// No ringtone plays on this computer until the ringing is built, so there is nothing to stop.
const Provider<std::function<void()>>
    desktopRingStopProvider([](Ref &) -> std::function<void()> { return [] {}; },
                            {false, "desktopRingStopProvider"});

const Provider<std::function<void()>> desktopOpenMainProvider(
    [](Ref &ref) -> std::function<void()> {
        ProviderContainer *container = &ref.container();
        return [container] {
            auto window = container->read(desktopWindowProvider);
            auto leaving = window->leaveCompact();
            unawaited(std::move(leaving), ignoreTaskError);
            auto raising = window->bringToFront();
            unawaited(std::move(raising), ignoreTaskError);
        };
    },
    {false, "desktopOpenMainProvider"});

// The desktop's own copy of the history is not kept yet: no list, so no last-call line.
const Provider<DesktopCallsNow> desktopCallsNowProvider(
    [](Ref &) -> DesktopCallsNow { return [] { return std::optional<QList<HistoryCall>>(); }; },
    {false, "desktopCallsNowProvider"});

} // namespace halvestra
