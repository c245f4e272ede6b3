/*
 * Hands out two plain functions, one to stop the ringtone and one to open the main window; both
 * keep a bare container pointer, so they must not be called after the container is gone.
 */
#include "app/desktop/call_window_seams.h"

#include "app/desktop/desktop_call_presenter.h"
#include "features/desktop/desktop_ringtone.h"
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
            // Returns without waiting for the window to open.
            unawaited(std::move(opening), ignoreTaskError);
        };
    },
    {false, "desktopOpenMainProvider"});

} // namespace halvestra
