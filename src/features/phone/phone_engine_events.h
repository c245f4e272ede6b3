#pragma once

#include "features/phone/phone_state.h"

#include <QString>

#include <optional>
#include <variant>

namespace halvestra {

// A call session began: an outgoing dial or an incoming INVITE. callId is the engine's own id
// of the call, unique for the run; the wire Call-ID is PhoneEngine::sipCallId.
struct EngineCallStarted
{
    QString callId;
    bool incoming = false;
    std::optional<QString> remoteName;
    std::optional<QString> remoteNumber;
    // An incoming INVITE that names an established call of this engine in its Replaces header
    // (the end of an attended transfer elsewhere): that call's id. The stack answers such an
    // INVITE by itself unless it is hung up at once, and ends the named call when it connects.
    std::optional<QString> replacesCallId = std::nullopt;
    bool operator==(const EngineCallStarted &) const = default;
};

struct EngineCallConfirmed
{
    QString callId;
    bool operator==(const EngineCallConfirmed &) const = default;
};

// The call failed or ended.
struct EngineCallEnded
{
    QString callId;
    CallEndReason reason = CallEndReason::failed;
    bool operator==(const EngineCallEnded &) const = default;
};

// The SIP transport disconnected.
struct EngineDisconnected
{
    bool operator==(const EngineDisconnected &) const = default;
};

// A REGISTER failed.
struct EngineRegistrationFailed
{
    bool operator==(const EngineRegistrationFailed &) const = default;
};

// The user agent reports the registration as registered.
struct EngineRegistered
{
    bool operator==(const EngineRegistered &) const = default;
};

using PhoneEngineEvent =
    std::variant<EngineCallStarted, EngineCallConfirmed, EngineCallEnded, EngineDisconnected,
                 EngineRegistrationFailed, EngineRegistered>;

} // namespace halvestra
