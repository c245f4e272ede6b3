/*
 * Reduces the application's lifecycle to one bool, seeded from the current state and then updated
 * on each change signal.
 */
#include "platform/foreground/app_foreground.h"

namespace halvestra {

bool isForeground(std::optional<AppLifecycleState> state)
{
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

// The base class reads the state before the pointer is moved into the member; afterwards the
// parameter is empty. The lifecycle must not be null.
AppForeground::AppForeground(std::shared_ptr<AppLifecycle> lifecycle)
    : StateController<bool>(isForeground(lifecycle->state()))
    , m_lifecycle(std::move(lifecycle))
{
    connect(m_lifecycle.get(), &AppLifecycle::stateChanged, this,
            &AppForeground::didChangeAppLifecycleState);
}

void AppForeground::didChangeAppLifecycleState(AppLifecycleState state)
{
    setState(isForeground(state));
}

const ControllerProvider<AppForeground> appForegroundProvider(
    [](Ref &ref) { return std::make_unique<AppForeground>(ref.watch(appLifecycleProvider)); },
    {false, "appForeground"});

} // namespace halvestra
