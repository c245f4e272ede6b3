/*
 * Defines the signals that carry requests, responses, error causes and media objects from one
 * layer to another. An emitter fills in an event and hands it to EventManager::emit(), which picks
 * handlers by exact class, so two events with the same payload still reach separate handlers.
 * TALVENET_EVENT supplies the name that toString() returns and that the warning in remove()
 * prints. Handlers get a const reference to the event, and a shared_ptr payload lets them keep the
 * object after emit() returns. Pointers in a default-constructed event are null until they are
 * assigned.
 */
#pragma once

#include "talvenet/event_manager/error_cause.h"
#include "talvenet/event_manager/event_manager.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

namespace talvenet {

// Forward declarations are enough because a shared_ptr member accepts an incomplete type; code
// that looks inside a payload needs the full definition.
class IncomingRequest;
class IncomingResponse;
class MediaSession;
class OutgoingRequest;

// The events the stack's layers exchange. Payload-free events are pure signals.

struct EventNewTransaction final : EventType
{
    TALVENET_EVENT(EventNewTransaction)
};

struct EventTransactionDestroyed final : EventType
{
    TALVENET_EVENT(EventTransactionDestroyed)
};

// Carries neither the old nor the new state, so a handler has to obtain it elsewhere.
struct EventStateChanged final : EventType
{
    TALVENET_EVENT(EventStateChanged)
};

struct EventOnReceiveResponse final : EventType
{
    TALVENET_EVENT(EventOnReceiveResponse)
    EventOnReceiveResponse() = default;
    // The pointer is taken by value and moved, so a temporary is passed on without another
    // reference count change. In the initialiser, the name inside the parentheses is the parameter
    // and not the member. Declaring this constructor removes the implicit default one, hence the
    // defaulted line above; the other events with payload follow the same pattern.
    explicit EventOnReceiveResponse(std::shared_ptr<IncomingResponse> response)
        : response(std::move(response))
    {}
    std::shared_ptr<IncomingResponse> response;
    ;
};

// Timeout and transport error are separate classes without a payload, so the class a handler
// registers for is all it learns about the failure.
struct EventOnRequestTimeout final : EventType
{
    TALVENET_EVENT(EventOnRequestTimeout)
};

struct EventOnTransportError final : EventType
{
    TALVENET_EVENT(EventOnTransportError)
};

struct EventOnAuthenticated final : EventType
{
    TALVENET_EVENT(EventOnAuthenticated)
    EventOnAuthenticated() = default;
    explicit EventOnAuthenticated(std::shared_ptr<OutgoingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<OutgoingRequest> request;
    ; // the re-sent request
};

// The payload type equals that of EventOnErrorResponse; success or failure is told by the class
// alone, and a listener interested in both outcomes registers twice.
struct EventOnSuccessResponse final : EventType
{
    TALVENET_EVENT(EventOnSuccessResponse)
    EventOnSuccessResponse() = default;
    explicit EventOnSuccessResponse(std::shared_ptr<IncomingResponse> response)
        : response(std::move(response))
    {}
    std::shared_ptr<IncomingResponse> response;
    ;
};

struct EventOnErrorResponse final : EventType
{
    TALVENET_EVENT(EventOnErrorResponse)
    EventOnErrorResponse() = default;
    explicit EventOnErrorResponse(std::shared_ptr<IncomingResponse> response)
        : response(std::move(response))
    {}
    std::shared_ptr<IncomingResponse> response;
    ;
};

struct EventOnDialogError final : EventType
{
    TALVENET_EVENT(EventOnDialogError)
};

struct EventSucceeded final : EventType
{
    TALVENET_EVENT(EventSucceeded)
    EventSucceeded() = default;
    explicit EventSucceeded(std::shared_ptr<IncomingResponse> response)
        : response(std::move(response))
    {}
    std::shared_ptr<IncomingResponse> response;
    ;
};

// The pointed-to request is not const, so a change made by one handler is seen by the later
// handlers and by whoever else holds the request.
struct EventSending final : EventType
{
    TALVENET_EVENT(EventSending)
    EventSending() = default;
    explicit EventSending(std::shared_ptr<OutgoingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<OutgoingRequest> request;
    ;
};

struct EventSdp final : EventType
{
    TALVENET_EVENT(EventSdp)
};

struct EventIceCandidate final : EventType
{
    TALVENET_EVENT(EventIceCandidate)
};

// This event and the description failures below carry no error text or code.
struct EventGetUserMediaFailed final : EventType
{
    TALVENET_EVENT(EventGetUserMediaFailed)
};

struct EventCreateOfferFailed final : EventType
{
    TALVENET_EVENT(EventCreateOfferFailed)
};

struct EventCreateAnswerFialed final : EventType
{
    TALVENET_EVENT(EventCreateAnswerFialed)
};

struct EventSetLocalDescriptionFailed final : EventType
{
    TALVENET_EVENT(EventSetLocalDescriptionFailed)
};

struct EventSetRemoteDescriptionFailed final : EventType
{
    TALVENET_EVENT(EventSetRemoteDescriptionFailed)
};

struct EventPeerConnection final : EventType
{
    TALVENET_EVENT(EventPeerConnection)
    EventPeerConnection() = default;
    explicit EventPeerConnection(std::shared_ptr<MediaSession> peerConnection)
        : peerConnection(std::move(peerConnection))
    {}
    std::shared_ptr<MediaSession> peerConnection; // the call's WebRTC peer connection
};

// A default-constructed event has no cause fields set, and cause.toString() then gives "Code:
// [null], Cause: null, Reason: null".
struct EventFailedUnderScore final : EventType
{
    TALVENET_EVENT(EventFailedUnderScore)
    EventFailedUnderScore() = default;
    explicit EventFailedUnderScore(ErrorCause cause)
        : cause(std::move(cause))
    {}
    ErrorCause cause;
    ;
};

struct EventReInvite final : EventType
{
    TALVENET_EVENT(EventReInvite)
    EventReInvite() = default;
    // Sets the request only. The media flags and both functions have to be assigned before the
    // event is emitted; calling an empty std::function throws std::bad_function_call, which emit()
    // would catch and log as a handler error.
    explicit EventReInvite(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
    // False until the emitter sets it, so an unset flag reads the same as absent media.
    bool hasAudio = false;
    bool hasVideo = false;
    // Sends the 200 with the answer; false when the session has ended.
    std::function<bool(const QVariantMap &options)> callback;
    // Answers "status_code" (default 403, 300-699 or TypeError), "reason_phrase" and
    // "extraHeaders"; false when the session is not confirmed.
    std::function<bool(const QVariantMap &options)> reject;
};

struct EventUpdate final : EventType
{
    TALVENET_EVENT(EventUpdate)
    EventUpdate() = default;
    explicit EventUpdate(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
};

struct EventNewInfo final : EventType
{
    TALVENET_EVENT(EventNewInfo)
    EventNewInfo() = default;
    explicit EventNewInfo(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
};

struct EventNewDTMF final : EventType
{
    TALVENET_EVENT(EventNewDTMF)
    EventNewDTMF() = default;
    // All three values are required here; the default of 100 ms applies only to a
    // default-constructed event, whose tone is empty.
    EventNewDTMF(std::shared_ptr<IncomingRequest> request, std::string tone, int duration)
        : request(std::move(request))
        , tone(std::move(tone))
        , duration(duration)
    {}
    std::shared_ptr<IncomingRequest> request; // the received INFO; none for a tone sent here
    std::string tone;
    int duration = 100; // ms
};

struct EventReplaces final : EventType
{
    TALVENET_EVENT(EventReplaces)
    EventReplaces() = default;
    explicit EventReplaces(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
};

// Shares its payload type with EventSipEvent, but a handler for one is not called for the other.
struct EventOnNewSubscribe final : EventType
{
    TALVENET_EVENT(EventOnNewSubscribe)
    EventOnNewSubscribe() = default;
    explicit EventOnNewSubscribe(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
};

struct EventSipEvent final : EventType
{
    TALVENET_EVENT(EventSipEvent)
    EventSipEvent() = default;
    explicit EventSipEvent(std::shared_ptr<IncomingRequest> request)
        : request(std::move(request))
    {}
    std::shared_ptr<IncomingRequest> request;
    ;
};

struct EventOnFialed final : EventType
{
    TALVENET_EVENT(EventOnFialed)
};

} // namespace talvenet
