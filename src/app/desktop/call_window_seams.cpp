#include "app/desktop/call_window_seams.h"

#include "app/desktop/desktop_call_presenter.h"
#include "features/desktop/desktop_ringtone.h"
#include "features/history/history_call.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

const Provider<std::function<void()>> desktopRingStopProvider(
    [](Ref &ref) -> std::function<void()> {
        ProviderContainer *container = &ref.container();
        return [container] { container->read(desktopRingtoneProvider)->stop(); };
    },
    {false, "desktopRingStopProvider"});

const Provider<std::function<void()>> desktopOpenMainProvider(
    [](Ref &ref) -> std::function<void()> {
        ProviderContainer *container = &ref.container();
        return [container] {
            auto opening = container->read(desktopCallPresenterProvider)->openMain();
            unawaited(std::move(opening), ignoreTaskError);
        };
    },
    {false, "desktopOpenMainProvider"});

// The desktop's own copy of the history is not kept yet: no list, so no last-call line.
const Provider<DesktopCallsNow> desktopCallsNowProvider(
    [](Ref &) -> DesktopCallsNow { return [] { return std::optional<QList<HistoryCall>>(); }; },
    {false, "desktopCallsNowProvider"});

} // namespace halvestra
