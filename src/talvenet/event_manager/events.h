#pragma once

#include "talvenet/enums.h"
#include "talvenet/event_manager/error_cause.h"
#include "talvenet/event_manager/event_manager.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The public events of the SIP stack: what the user agent, the call sessions and the REFER
// subscriber emit, and what the layers above listen to.
namespace talvenet {

class IncomingRequest;
class IncomingResponse;
class MediaStream;
class Message;
class Options;
class RTCSession;
struct RTCSessionOptions;
class URI;

// Call events: emitted on the session itself unless noted.
struct CallEvent : EventType
{
    std::shared_ptr<RTCSession> session;
};

#define TALVENET_CALL_EVENT(Name)                                                                  \
    struct Name final : CallEvent                                                                  \
    {                                                                                              \
        TALVENET_EVENT(Name)                                                                       \
    };

// On the user agent, for incoming and outgoing sessions.
TALVENET_CALL_EVENT(EventNewRTCSession)
TALVENET_CALL_EVENT(EventCallConnecting)
TALVENET_CALL_EVENT(EventCallConfirmed)
TALVENET_CALL_EVENT(EventCallUnhold)
#undef TALVENET_CALL_EVENT

struct EventCallProgress final : CallEvent
{
    TALVENET_EVENT(EventCallProgress)
    std::optional<Originator> originator;
    std::shared_ptr<IncomingResponse> response;
    std::optional<ErrorCause> cause;
};

struct EventCallAccepted final : CallEvent
{
    TALVENET_EVENT(EventCallAccepted)
    std::shared_ptr<IncomingResponse> response;
};

struct EventCallEnded final : CallEvent
{
    TALVENET_EVENT(EventCallEnded)
    std::optional<Originator> originator;
    ErrorCause cause;
    std::shared_ptr<IncomingRequest> request;
};

struct EventCallFailed final : CallEvent
{
    TALVENET_EVENT(EventCallFailed)
    std::optional<Originator> originator;
    ErrorCause cause;
    std::shared_ptr<IncomingRequest> request;
};

struct EventCallHold final : CallEvent
{
    TALVENET_EVENT(EventCallHold)
    std::optional<Originator> originator;
};

struct EventCallMuted final : CallEvent
{
    TALVENET_EVENT(EventCallMuted)
    bool audio = false;
    bool video = false;
};

struct EventCallUnmuted final : CallEvent
{
    TALVENET_EVENT(EventCallUnmuted)
    bool audio = false;
    bool video = false;
};

struct EventStream final : CallEvent
{
    TALVENET_EVENT(EventStream)
    std::optional<Originator> originator;
    std::shared_ptr<MediaStream> stream;
};

struct EventCallRefer final : CallEvent
{
    TALVENET_EVENT(EventCallRefer)
    std::shared_ptr<URI> aor;
    // Starts the session the REFER asks for (initialisation callback, options); false when the
    // referring call is no longer established.
    std::function<bool(std::function<void(RTCSession &)>, const RTCSessionOptions &)> accept;
    // Refuses the transfer: the peer gets the final report "603 Decline".
    std::function<void()> decline;
};

// REFER outcomes, on the subscriber of a REFER this side sent.
struct EventReferTrying final : EventType
{
    TALVENET_EVENT(EventReferTrying)
    std::shared_ptr<IncomingRequest> request;
};
struct EventReferProgress final : EventType
{
    TALVENET_EVENT(EventReferProgress)
    std::shared_ptr<IncomingRequest> request;
};
struct EventReferAccepted final : EventType
{
    TALVENET_EVENT(EventReferAccepted)
    std::shared_ptr<IncomingRequest> request;
};
struct EventReferFailed final : EventType
{
    TALVENET_EVENT(EventReferFailed)
    std::shared_ptr<IncomingRequest> request;
};
struct EventReferRequestSucceeded final : EventType
{
    TALVENET_EVENT(EventReferRequestSucceeded)
};
struct EventReferRequestFailed final : EventType
{
    TALVENET_EVENT(EventReferRequestFailed)
};

// Registration, on the user agent.
struct EventRegistered final : EventType
{
    TALVENET_EVENT(EventRegistered)
    ErrorCause cause;
};
struct EventUnregister final : EventType
{
    TALVENET_EVENT(EventUnregister)
    ErrorCause cause;
};
struct EventRegistrationFailed final : EventType
{
    TALVENET_EVENT(EventRegistrationFailed)
    ErrorCause cause;
};
struct EventRegistrationExpiring final : EventType
{
    TALVENET_EVENT(EventRegistrationExpiring)
};

// Transport, on the user agent.
struct EventSocketConnecting final : EventType
{
    TALVENET_EVENT(EventSocketConnecting)
};
struct EventSocketConnected final : EventType
{
    TALVENET_EVENT(EventSocketConnected)
};
struct EventSocketDisconnected final : EventType
{
    TALVENET_EVENT(EventSocketDisconnected)
    ErrorCause cause;
};

// Received requests, on the user agent, only while someone listens.
struct EventNewMessage final : EventType
{
    TALVENET_EVENT(EventNewMessage)
    std::shared_ptr<IncomingRequest> request;
    std::optional<Originator> originator;
    Message *message = nullptr;
};
struct EventNewOptions final : EventType
{
    TALVENET_EVENT(EventNewOptions)
    std::shared_ptr<IncomingRequest> request;
    Options *options = nullptr;
};

} // namespace talvenet
