/*
 * Takes the requests the peer sends within a session and decides by method and current state
 * whether to handle, refuse or ignore them. CANCEL, ACK and BYE are carried out here: they move
 * the session status, answer what is still open and hand over to _failed, _ended or _confirmed.
 * Handlers that must wait for the media engine run as session tasks and look at the state again
 * after each wait. The code also takes text sections out of an offer before the engine sees it and
 * remembers what was removed.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/transactions/replies.h"

#include <algorithm>

namespace talvenet {

namespace {

void wrongStatus(IncomingRequest &request)
{
    replyOrLog(request, 403, std::string("Wrong Status"));
}

} // namespace

// Every request of the session, by method and state.
void RTCSession::_receiveRequest(const std::shared_ptr<IncomingRequest> &request)
{
    logger().debug("receiveRequest()");
    // Read once, so that every test below judges the request by the state it arrived in, even
    // after a handler has changed _status.
    const RtcSessionState state = _status;
    const auto in = [state](std::initializer_list<RtcSessionState> states) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    using S = RtcSessionState;
    // A request whose method was not recognized is treated as GET, which has no case here and so
    // ends in the 501 of the default branch.
    switch (request->method.value_or(SipMethod::GET)) {
    case SipMethod::CANCEL:
        // In other states the CANCEL has no effect: before these there is nothing to cancel, and
        // after them the INVITE has its final answer.
        if (in({S::waitingForAnswer, S::answered}))
            receiveCancel(request);
        break;
    case SipMethod::ACK:
        // Just the first ACK gets through, since receiveAck moves the status on. Repeated ones and
        // those for a later re-INVITE are ignored, and no error is sent because an ACK is never
        // answered in SIP.
        if (state == S::waitingForAck)
            startSessionTask(receiveAck(request));
        break;
    case SipMethod::BYE:
        if (in({S::confirmed, S::inviteReceived}))
            receiveBye(request);
        else
            wrongStatus(*request);
        break;
    case SipMethod::INVITE:
        // Our 2xx is out but its ACK, which may carry the answer, is not in: the offers cross.
        if (state == S::waitingForAck)
            replyOrLog(*request, 491);
        else if (state != S::confirmed)
            wrongStatus(*request);
        else if (request->hasHeader("replaces"))
            _receiveReplaces(request);
        else
            startSessionTask(_receiveReinvite(request));
        break;
    case SipMethod::INFO:
        // INFO is also taken before the call is confirmed, unlike UPDATE, which needs the
        // confirmed state.
        if (in({S::provisionalResponse, S::waitingForAnswer, S::answered, S::waitingForAck,
                S::confirmed}))
            receiveInfo(request);
        else
            wrongStatus(*request);
        break;
    case SipMethod::UPDATE:
        if (state == S::confirmed)
            startSessionTask(_receiveUpdate(request));
        else
            wrongStatus(*request);
        break;
    // The dialog is confirmed once our 2xx is sent; the peer's ACK may come after its next
    // request, which a proxy can pass first.
    case SipMethod::REFER:
        if (in({S::waitingForAck, S::confirmed}))
            _receiveRefer(request);
        else
            wrongStatus(*request);
        break;
    case SipMethod::NOTIFY:
        if (in({S::waitingForAck, S::confirmed}))
            _receiveNotify(request);
        else
            wrongStatus(*request);
        break;
    default:
        answerNotImplemented(request);
        break;
    }
}

void RTCSession::answerNotImplemented(const std::shared_ptr<IncomingRequest> &request)
{
    replyOrLog(*request, 501);
}

void RTCSession::receiveCancel(const std::shared_ptr<IncomingRequest> &request)
{
    // The INVITE is answered before _failed runs, because _failed closes the session. The peer's
    // Reason header, if present, becomes the reason phrase of the event.
    _status = RtcSessionState::canceled;
    replyToInvite(487);
    _failed(Originator::remote, request, 487, "Canceled", request->getHeader("Reason"));
}

QCoro::Task<void> RTCSession::receiveAck(std::shared_ptr<IncomingRequest> request)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    // Locals that live across a co_await stay at function scope: GCC 12 destroys those of inner
    // blocks twice.
    const std::shared_ptr<MediaSession> connection = _connection;
    // Built even if the ACK has no body; the empty text is never applied, because the test below
    // ends the call first.
    const SessionDescription answer{SdpType::answer, request->body.value_or(std::string())};
    // Set before any wait, for two reasons: a repeated ACK is then ignored, and a terminate from
    // here on sends its BYE at once instead of holding it back for an ACK that has already come.
    _status = RtcSessionState::confirmed;
    _timers.ackTimer.cancel();
    _timers.invite2xxTimer.cancel();
    // In this case the answer has to arrive in the ACK. Without it the media cannot be set up, so
    // an empty body ends the call with 400. Otherwise the body is not looked at.
    if (_lateSdp) {
        if (!request->body || request->body->empty()) {
            terminate({"Missing SDP", {}, std::nullopt, 400, std::nullopt});
            co_return;
        }
        logger().debug("emit \"sdp\"");
        emit(EventSdp());
        try {
            co_await connection->setRemoteDescription(answer);
        } catch (const std::exception &error) {
            // The call may have ended during the wait, and terminate throws on a terminated
            // session.
            if (isEnded())
                co_return;
            terminate({"Bad Media Description", {}, std::nullopt, 488, std::nullopt});
            logger().error(
                std::string("emit \"peerconnection:setremotedescriptionfailed\" [error:") +
                error.what() + "]");
            emit(EventSetRemoteDescriptionFailed());
            co_return;
        }
        if (isEnded())
            co_return;
    }
    // Keeps _confirmed from running again if the session was already reported as confirmed.
    if (!_isConfirmed)
        _confirmed();
}

void RTCSession::receiveBye(const std::shared_ptr<IncomingRequest> &request)
{
    // The BYE is answered first, while the session is still intact; _ended then closes it.
    replyOrLog(*request, 200);
    if (_status == RtcSessionState::confirmed) {
        _ended(Originator::remote, request, ErrorCause{200, "Terminated", "BYE Received"});
        return;
    }
    // The dispatcher lets a BYE through in two states, so this is inviteReceived: the INVITE is
    // still open and needs its own final answer besides the 200 for the BYE.
    replyToInvite(487, std::string("BYE Received"));
    _ended(Originator::remote, request, ErrorCause{std::nullopt, "Terminated", std::nullopt});
}

std::optional<std::string> RTCSession::_sdpOfferToWebRTC(const std::optional<std::string> &sdp)
{
    // Cleared before the null test, so a message without SDP does not leave the sections of an
    // earlier offer behind.
    m_removedSections.clear();
    if (!sdp)
        return std::nullopt;
    SdpWithoutText stripped = removeTextSections(*sdp);
    m_removedSections = std::move(stripped.removed);
    return stripped.sdp;
}

} // namespace talvenet
