/*
 * Ends a session from either side and cleans up after it. terminate chooses by status between
 * cancelling, rejecting and sending a BYE; then _failed or _ended closes the session through
 * _close and tells the application. Closing and letting go are separate steps: when a final
 * response or an ACK is still to come, the user agent is asked to keep the ended session, and
 * releaseFromUserAgent gives it up later. Timeouts, transport errors and dialog errors of requests
 * also lead into terminate.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/constants.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/gathering_wait.h"
#include "talvenet/transactions/client_transactions.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/ua.h"

namespace talvenet {

namespace {

// Empty both for no code and for a code without a known phrase, so callers add their own fallback.
std::optional<std::string> standardPhrase(std::optional<int> code)
{
    if (!code)
        return std::nullopt;
    if (const auto phrase = reasonPhrase(*code))
        return std::string(*phrase);
    return std::nullopt;
}

// Both bounds belong to the range: outside(699, 200, 699) is false and outside(700, 200, 699) is
// true.
bool outside(int code, int low, int high)
{
    return code < low || code > high;
}

} // namespace

// Throws on a terminated session, so callers that may come late test the status first. Codes are
// checked before anything is changed or sent, and a bad one leaves the call running.
void RTCSession::terminate(TerminateOptions options)
{
    logger().debug("terminate()");
    const std::string cause = options.cause.value_or("Terminated");
    const std::optional<int> statusCode = options.status_code;
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    switch (_status) {
    case RtcSessionState::none:
    case RtcSessionState::inviteSent:
    case RtcSessionState::provisionalResponse: {
        logger().debug("canceling session");
        if (statusCode && outside(*statusCode, 200, 699))
            throw TypeError("Invalid status_code: " + std::to_string(*statusCode));
        // A code of 486 with the phrase "Busy Here" gives: SIP ;cause=486 ;text="Busy Here".
        // Without a code there is no reason text, and the event says "Canceled by local".
        std::optional<std::string> cancelReason;
        if (statusCode)
            cancelReason =
                "SIP ;cause=" + std::to_string(*statusCode) + " ;text=\"" +
                options.reason_phrase.value_or(standardPhrase(statusCode).value_or(std::string())) +
                "\"";
        _isCanceled = true;
        _cancelReason = cancelReason;
        // SIP allows a CANCEL only after a provisional response. Before that, just the flag and
        // the reason are stored.
        if (_status == RtcSessionState::provisionalResponse)
            sendCancelOnce();
        // Once the INVITE is out, its answer may cross the CANCEL (or still have to come before
        // one can be sent): a 2xx is then acknowledged and the call ended with a BYE, so the
        // session outlives this report until the final response.
        if (_status != RtcSessionState::none && _ua)
            _ua->keepEndedSession(shared_from_this());
        // Changed only after the tests above have used the old status. _failed then closes the
        // session, which sets it to terminated.
        _status = RtcSessionState::canceled;
        _failed(Originator::local, nullptr, statusCode.value_or(100), "Canceled",
                cancelReason.value_or("Canceled by local"));
        return;
    }
    case RtcSessionState::waitingForAnswer:
    case RtcSessionState::answered: {
        logger().debug("rejecting session");
        // A rejection has to be a final refusal, so the range starts at 300, not at 200 as in the
        // other branches. Without a code, 480 is sent.
        const int code = statusCode.value_or(480);
        if (outside(code, 300, 699))
            throw InvalidStateError("Invalid status_code: " + std::to_string(code));
        replyToInvite(code, options.reason_phrase ? options.reason_phrase : standardPhrase(code),
                      options.extraHeaders, options.body);
        _failed(Originator::local, nullptr, code, "Rejected", options.reason_phrase);
        return;
    }
    case RtcSessionState::waitingForAck:
    case RtcSessionState::confirmed: {
        logger().debug("terminating session");
        const std::optional<std::string> reasonPhrase =
            options.reason_phrase ? options.reason_phrase : standardPhrase(statusCode);
        if (statusCode && outside(*statusCode, 200, 699))
            throw InvalidStateError("Invalid status_code: " + std::to_string(*statusCode));
        // Added to the shared options, so the header goes along whether the BYE leaves now or is
        // deferred. A code of 500 with the phrase "Oops" gives: Reason: SIP ;cause=500;
        // text="Oops".
        if (statusCode)
            options.extraHeaders.push_back("Reason: SIP ;cause=" + std::to_string(*statusCode) +
                                           "; text=\"" + reasonPhrase.value_or(std::string()) +
                                           "\"");
        // Null when there was no incoming INVITE or its transaction is already gone; the BYE then
        // goes out at once.
        const auto transaction = m_incomingRequest ? m_incomingRequest->server_transaction.lock()
                                                   : std::shared_ptr<TransactionBase>();
        if (_status == RtcSessionState::waitingForAck && m_direction == Direction::incoming &&
            transaction && transaction->state != TransactionState::TERMINATED) {
            // Must come before _ended: closing terminates whatever dialog the session still holds,
            // and the deferred BYE needs that dialog.
            deferByeUntilAck(std::move(options));
            _ended(Originator::local, nullptr, ErrorCause{statusCode, cause, reasonPhrase});
            return;
        }
        // If the BYE cannot be sent, this is logged and the session ends locally all the same.
        try {
            sendRequest(SipMethod::BYE,
                        DialogRequestOptions{std::move(options.extraHeaders), {}, options.body});
        } catch (const std::exception &error) {
            logger().error(std::string("BYE not sent: ") + error.what());
        }
        // A plain hang-up without a code is reported as 200 with "Terminated by local".
        _ended(Originator::local, nullptr,
               ErrorCause{statusCode.value_or(200), cause,
                          reasonPhrase.value_or("Terminated by local")});
        return;
    }
    // Nothing happens in these states; the terminated one has already been refused by the
    // exception above.
    case RtcSessionState::inviteReceived:
    case RtcSessionState::canceled:
    case RtcSessionState::terminated:
        return;
    }
}

void RTCSession::deferByeUntilAck(TerminateOptions options)
{
    // A BYE may not overtake the ACK of our 200: it leaves with the ACK or, at the latest, when
    // the INVITE transaction ends, and only once whichever comes first.
    m_dialogAwaitingAck = std::move(_dialog);
    // Asked for before _close calls destroyRTCSession, so that the session is still there when the
    // ACK comes.
    if (_ua)
        _ua->keepEndedSession(shared_from_this());
    // Held weakly: these handlers live in the session and its transaction, which must not keep
    // the session alive once the user agent lets go of it.
    const std::weak_ptr<RTCSession> weak = weak_from_this();
    // Both triggers below get their own copy of this function, so the options are captured by
    // value and the guard against a second BYE lives in the session.
    auto sendBye = [weak, options] {
        const std::shared_ptr<RTCSession> self = weak.lock();
        if (!self || self->m_deferredByeSent || !self->m_dialogAwaitingAck)
            return;
        // Set before sending, so a trigger that fires during the send finds it already done.
        self->m_deferredByeSent = true;
        try {
            self->m_dialogAwaitingAck->sendRequest(
                SipMethod::BYE, DialogRequestOptions{options.extraHeaders, {}, options.body});
        } catch (const std::exception &error) {
            logger().error(std::string("BYE not sent: ") + error.what());
        }
        // _close could not do this, because the dialog had been moved out of _dialog.
        self->m_dialogAwaitingAck->terminate();
        // Nothing is left to wait for.
        self->m_requestHandler = [](const std::shared_ptr<IncomingRequest> &) {};
        // The assignment above may replace the very handler that is running, so from there on only
        // the local self is used and none of the captures.
        self->m_inviteTransactionWatch = Listener();
        self->releaseFromUserAgent();
    };
    // While the ACK is awaited, other requests are dropped.
    m_requestHandler = [sendBye](const std::shared_ptr<IncomingRequest> &request) {
        if (request->method == SipMethod::ACK)
            sendBye();
    };
    // m_incomingRequest is set here, since terminate found the transaction through it.
    if (auto transaction = m_incomingRequest->server_transaction.lock()) {
        std::weak_ptr<TransactionBase> weakTransaction = transaction;
        transaction->on<EventStateChanged>(
            m_inviteTransactionWatch, [sendBye, weakTransaction](const EventStateChanged &) {
                // The handler is registered on the transaction itself; a strong pointer in it
                // would make the transaction keep itself alive.
                auto live = weakTransaction.lock();
                if (live && live->state == TransactionState::TERMINATED)
                    sendBye();
            });
    }
}

// Throws with the name of the state when there is no dialog, which is the case after _close.
// Callers catch this so that their own cleanup or answer handling goes on.
std::shared_ptr<OutgoingRequest> RTCSession::sendRequest(SipMethod method,
                                                         DialogRequestOptions options)
{
    logger().debug("sendRequest()");
    if (!_dialog)
        throw InvalidStateError(stateName(_status));
    return _dialog->sendRequest(method, std::move(options));
}

void RTCSession::_failed(Originator originator, std::shared_ptr<IncomingRequest> request,
                         std::optional<int> statusCode, const std::string &cause,
                         std::optional<std::string> reasonPhrase)
{
    logger().debug("session failed");
    logger().debug("emit \"_failed\"");
    const ErrorCause error{statusCode, cause, std::move(reasonPhrase)};
    // Closing may make the user agent drop its reference, and the event below still needs the
    // session.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    // Goes out while the connection and dialogs still exist; the public event follows when they
    // are closed.
    emit(EventFailedUnderScore(error));
    _close();
    logger().debug("emit \"failed\"");
    EventCallFailed event;
    event.session = self;
    event.originator = originator;
    event.cause = error;
    event.request = std::move(request);
    emit(event);
}

// For calls that were set up, or that the peer ended with a BYE. Unlike _failed it emits nothing
// before closing.
void RTCSession::_ended(Originator originator, std::shared_ptr<IncomingRequest> request,
                        ErrorCause cause)
{
    logger().debug("session ended");
    const std::shared_ptr<RTCSession> self = shared_from_this();
    _close();
    logger().debug("emit \"ended\"");
    EventCallEnded event;
    event.session = self;
    event.originator = originator;
    event.cause = std::move(cause);
    event.request = std::move(request);
    emit(event);
}

void RTCSession::_close()
{
    logger().debug("close()");
    if (_status == RtcSessionState::terminated)
        return;
    // Set first, so that a handler or a resumed task that gets back here during the cleanup
    // returns at once.
    _status = RtcSessionState::terminated;

    // The member is emptied before the waiting side is told, so code that wakes up finds no wait
    // left and the status already terminated.
    if (const std::shared_ptr<GatheringWait> wait = std::exchange(m_gatheringWait, nullptr))
        wait->fail(std::make_exception_ptr(InvalidStateError("terminated")));
    if (_connection) {
        // An error from the engine is only logged, because the timers, dialogs and user agent
        // entry below must be released in any case.
        try {
            _connection->close();
        } catch (const std::exception &error) {
            logger().error(std::string("close() | error closing the RTCPeerConnection: ") +
                           error.what());
        }
        _connection.reset();
    }
    // Only a stream the session opened itself is stopped; one it does not own may still be in use
    // elsewhere.
    if (_ownsLocalStream && _localMediaStream) {
        logger().debug("close() | closing local MediaStream");
        _localMediaStream->stop();
        _localMediaStream.reset();
    }
    // m_finalAnswerWait is deliberately not among the timers stopped here: it has to run on after
    // closing to release a cancelled session.
    _timers = SIPTimers();
    _iceDisconnectTimer.cancel();
    m_mediaLostGrace.cancel();
    _sessionTimers.timer.cancel();

    // Empty after deferByeUntilAck, so the dialog that still owes a BYE survives this.
    if (_dialog) {
        _dialog->terminate();
        _dialog.reset();
    }
    for (auto &[key, dialog] : _earlyDialogs)
        dialog->terminate();
    _earlyDialogs.clear();
    if (_ua)
        _ua->destroyRTCSession(this);
}

void RTCSession::sendCancelOnce()
{
    // Sets the flag and reads its old value in one step, so a second call sends nothing and does
    // not restart the wait below.
    if (std::exchange(m_cancelSent, true))
        return;
    // The cast gives null when the outgoing request is not an initial INVITE; no CANCEL is sent
    // then.
    if (auto invite = std::dynamic_pointer_cast<InitialOutgoingInviteRequest>(m_outgoingRequest))
        invite->cancel(_cancelReason);
    // A peer that never answers the cancelled INVITE finally is given up on after 64*T1 (RFC 3261
    // section 9.1), as timer B does before any provisional response.
    m_finalAnswerWait = setTimeout(
        [weak = weak_from_this()] {
            if (const std::shared_ptr<RTCSession> self = weak.lock())
                self->releaseFromUserAgent();
        },
        kTimerB);
}

void RTCSession::releaseFromUserAgent()
{
    if (_ua)
        _ua->releaseEndedSession(this);
}

void RTCSession::onRequestTimeout()
{
    logger().error("onRequestTimeout()");
    // No answer will come: nothing is owed any more.
    const std::shared_ptr<RTCSession> self = weak_from_this().lock();
    // Done before the status test, because a session that has already ended may be kept just for
    // this answer. The local self keeps the object valid if the user agent held the last
    // reference.
    releaseFromUserAgent();
    if (_status == RtcSessionState::terminated)
        return;
    // terminate acts by the current state: a confirmed call gets a BYE with a Reason of 408, an
    // unanswered outgoing one is cancelled.
    terminate({"Request Timeout", {}, std::nullopt, 408, "Request Timeout"});
}

void RTCSession::onTransportError()
{
    logger().error("onTransportError()");
    const std::shared_ptr<RTCSession> self = weak_from_this().lock();
    // Same order as for a timeout: let go first, then end the call if it is still up.
    releaseFromUserAgent();
    if (_status == RtcSessionState::terminated)
        return;
    terminate({"Connection Error", {}, std::nullopt, 500, "Connection Error"});
}

// Does not release the session from the user agent, unlike the two handlers above; a session that
// has already ended is left alone.
void RTCSession::onDialogError()
{
    logger().error("onDialogError()");
    if (_status == RtcSessionState::terminated)
        return;
    terminate({"Dialog Error", {}, std::nullopt, 500, "Dialog Error"});
}

} // namespace talvenet
