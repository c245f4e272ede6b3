/*
 * Asks the desktop system whether the app starts at login and offers the answer as an asynchronous
 * provider, with failures folded into none.
 */
#include "features/desktop/launch_at_login.h"

#include "features/desktop/desktop_system.h"

namespace halvestra {

namespace {

// The shared pointer is taken by value, so the coroutine itself keeps the system alive while it
// waits for the answer.
QCoro::Task<std::optional<bool>> askSystem(std::shared_ptr<DesktopSystem> system)
{
    try {
        auto asking = system->launchAtLogin();
        co_return co_await std::move(asking);
    } catch (...) {
        // A system that fails to answer cannot tell.
        co_return std::nullopt;
    }
}

} // namespace

const FutureProvider<std::optional<bool>> launchAtLoginProvider(
    [](Ref &ref) {
        auto system = ref.watch(desktopSystemProvider);
        return std::make_unique<FutureController<std::optional<bool>>>(
            [system] { return askSystem(system); });
    },
    {true, "launchAtLoginProvider"});

} // namespace halvestra
