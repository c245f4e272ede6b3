/*
 * Holds the minimised flag and ties it to the phone state: minimise() sets it after checking the
 * current state, and a watch on the phone controller clears it.
 */
#include "features/phone/call_minimised.h"

#include "features/phone/phone_controller.h"

namespace halvestra {

namespace {

bool minimisable(const PhoneState &state)
{
    // A wake being answered blocks minimising even when the status is inCall or calling.
    return !state.answeringWake &&
           (state.status == PhoneStatus::inCall || state.status == PhoneStatus::calling);
}

} // namespace

CallMinimised::CallMinimised(ProviderContainer &container)
    : StateController<bool>(false)
    , m_container(container)
{
    container.watch(this, phoneControllerProvider, [this](const PhoneState &next) {
        // The watch only clears the flag, so a later call is not minimised until minimise() runs
        // again.
        if (state() && !mayStayMinimised(next))
            setState(false);
    });
}

bool CallMinimised::mayStayMinimised(const PhoneState &state)
{
    return state.showsCallScreen() && minimisable(state);
}

void CallMinimised::minimise()
{
    if (minimisable(m_container.read(phoneControllerProvider)->state()))
        setState(true);
}

void CallMinimised::restore()
{
    setState(false);
}

const ControllerProvider<CallMinimised> callMinimisedProvider([](Ref &ref) {
    return std::make_unique<CallMinimised>(ref.container());
});

} // namespace halvestra
