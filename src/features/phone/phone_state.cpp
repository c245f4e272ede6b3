/*
 * Derives what the phone may do or show from the fields of a PhoneState, and builds the state that
 * remains without a call.
 */
#include "features/phone/phone_state.h"

namespace halvestra {

bool PhoneState::canDial() const
{
    // Dialling is allowed while still connecting, too.
    return status == PhoneStatus::ready || status == PhoneStatus::connecting;
}

bool PhoneState::hasCallStatus() const
{
    switch (status) {
    case PhoneStatus::incoming:
    case PhoneStatus::answering:
    case PhoneStatus::calling:
    case PhoneStatus::inCall:
        return true;
    case PhoneStatus::idle:
    case PhoneStatus::connecting:
    case PhoneStatus::ready:
    case PhoneStatus::error:
        break;
    }
    return false;
}

bool PhoneState::showsCallScreen() const
{
    return hasCallStatus() || answeringWake;
}

PhoneState PhoneState::withoutCall(PhoneStatus status, std::optional<PhoneError> error)
{
    // Starting from a fresh value resets fields added later as well.
    PhoneState state;
    state.status = status;
    state.error = error;
    return state;
}

} // namespace halvestra
