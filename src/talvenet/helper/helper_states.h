#pragma once

#include "talvenet/event_manager/error_cause.h"

#include <memory>
#include <optional>
#include <string>

// The states the helper facade reports to its listeners.
namespace talvenet {

class IncomingRequest;
class Message;
class RTCSession;

enum class CallStateEnum {
    NONE, // never reported
    STREAM,
    UNMUTED,
    MUTED,
    CONNECTING,
    PROGRESS,
    FAILED,
    ENDED,
    ACCEPTED,
    CONFIRMED,
    REFER,
    HOLD,
    UNHOLD,
    CALL_INITIATION
};
enum class RegistrationStateEnum { NONE, REGISTRATION_FAILED, REGISTERED, UNREGISTERED };
enum class TransportStateEnum {
    NONE, // never reported
    CONNECTING,
    CONNECTED,
    DISCONNECTED
};

// "CallStateEnum.STREAM", "RegistrationStateEnum.REGISTERED", "TransportStateEnum.CONNECTED"
std::string toString(CallStateEnum state);
std::string toString(RegistrationStateEnum state);
std::string toString(TransportStateEnum state);

struct CallState
{
    CallStateEnum state = CallStateEnum::NONE;
    // Set for PROGRESS, FAILED and ENDED.
    std::optional<ErrorCause> cause;
};

struct RegistrationState
{
    RegistrationStateEnum state = RegistrationStateEnum::NONE;
};

struct TransportState
{
    TransportStateEnum state = TransportStateEnum::NONE;
};

// A received MESSAGE while the listeners run.
struct SIPMessageRequest
{
    std::shared_ptr<IncomingRequest> request;
    Message *message = nullptr; // valid only during the callback
    // The call whose confirmed dialog the MESSAGE belongs to (Call-ID and both tags match);
    // none for any other MESSAGE, so a forged tag never reaches a call.
    std::shared_ptr<RTCSession> session;
};

} // namespace talvenet
