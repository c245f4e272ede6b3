/*
 * Turns the helper's state enums into qualified text. Each toString overload adds the enum's type
 * name and a dot to the bare name that the matching nameOf overload picks. Overload resolution on
 * the enum type keeps equal names such as CONNECTING apart, since call and transport states both
 * have one.
 */
#include "talvenet/helper/helper_states.h"

namespace talvenet {

namespace {

// Returns a string literal, which lives as long as the program, so the pointer needs no freeing.
const char *nameOf(CallStateEnum state)
{
    // With no default branch, a compiler that checks enum switches can point out an enumerator
    // added without a name here.
    switch (state) {
    case CallStateEnum::NONE:
        return "NONE";
    case CallStateEnum::STREAM:
        return "STREAM";
    case CallStateEnum::UNMUTED:
        return "UNMUTED";
    case CallStateEnum::MUTED:
        return "MUTED";
    case CallStateEnum::CONNECTING:
        return "CONNECTING";
    case CallStateEnum::PROGRESS:
        return "PROGRESS";
    case CallStateEnum::FAILED:
        return "FAILED";
    case CallStateEnum::ENDED:
        return "ENDED";
    case CallStateEnum::ACCEPTED:
        return "ACCEPTED";
    case CallStateEnum::CONFIRMED:
        return "CONFIRMED";
    case CallStateEnum::REFER:
        return "REFER";
    case CallStateEnum::HOLD:
        return "HOLD";
    case CallStateEnum::UNHOLD:
        return "UNHOLD";
    case CallStateEnum::CALL_INITIATION:
        return "CALL_INITIATION";
    }
    // Reached only by a value that matches no enumerator, for example one cast from an integer.
    return "NONE";
}

const char *nameOf(RegistrationStateEnum state)
{
    switch (state) {
    case RegistrationStateEnum::NONE:
        return "NONE";
    case RegistrationStateEnum::REGISTRATION_FAILED:
        return "REGISTRATION_FAILED";
    case RegistrationStateEnum::REGISTERED:
        return "REGISTERED";
    case RegistrationStateEnum::UNREGISTERED:
        return "UNREGISTERED";
    }
    // Same fallback as for call states: an unmatched value reads as "NONE".
    return "NONE";
}

const char *nameOf(TransportStateEnum state)
{
    switch (state) {
    case TransportStateEnum::NONE:
        return "NONE";
    case TransportStateEnum::CONNECTING:
        return "CONNECTING";
    case TransportStateEnum::CONNECTED:
        return "CONNECTED";
    case TransportStateEnum::DISCONNECTED:
        return "DISCONNECTED";
    }
    return "NONE";
}

} // namespace

std::string toString(CallStateEnum state)
{
    // MUTED, for example, becomes "CallStateEnum.MUTED"; the std::string on the left is what makes
    // + concatenate instead of adding pointers.
    return std::string("CallStateEnum.") + nameOf(state);
}

std::string toString(RegistrationStateEnum state)
{
    return std::string("RegistrationStateEnum.") + nameOf(state);
}

std::string toString(TransportStateEnum state)
{
    return std::string("TransportStateEnum.") + nameOf(state);
}

} // namespace talvenet
