/*
 * Places an outgoing call and follows it to a confirmed dialog or a failure. connect checks the
 * options, builds the INVITE and the media connection, and _sendInitialRequest obtains local
 * media, creates the offer and sends it. Responses come back through onReceiveResponse to
 * _receiveInviteResponse, which sorts them by dialog, cancellation, _status and code, and passes
 * the first 2xx to receiveFinalAnswer. Early dialogs wait in _earlyDialogs until a final answer
 * turns one into _dialog. A 2xx that cannot be used is still acknowledged and then ended with BYE.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <QVariantList>

namespace talvenet {

namespace {

// Built outside the coroutines: GCC 12 destroys the elements of braced lists in them twice.
QVariantMap audioAndVideo()
{
    return QVariantMap{{QStringLiteral("audio"), true}, {QStringLiteral("video"), true}};
}

// Only a real boolean false counts. A missing key, a constraints map or the number 0 is not false,
// so {"audio": true} alone still marks the call as video in connect.
bool isFalse(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

} // namespace

// Being a coroutine, it reports its errors through the returned task, not to code that merely
// calls it. It finishes once the INVITE has been handed over or has failed, not when the peer
// answers.
QCoro::Task<void> RTCSession::connect(std::string target, RTCSessionOptions options,
                                      std::function<void(RTCSession &)> initCallback)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("connect()");
    const QVariantMap mediaConstraints = options.mediaConstraints.value_or(audioAndVideo());
    const QVariantMap pcConfig = options.pcConfig.value_or(defaultPcConfig());
    _rtcOfferConstraints = options.rtcOfferConstraints.value_or(QVariantMap{});
    _rtcAnswerConstraints = options.rtcAnswerConstraints.value_or(QVariantMap{});
    // The caller's map replaces data as a whole, so "video" is inserted afterwards and wins over a
    // key of that name.
    if (options.data)
        data = *options.data;
    data.insert(QStringLiteral("video"), !isFalse(mediaConstraints.value(QStringLiteral("video"))));

    // Only a session still in the state none may connect; one session places one call.
    if (_status != RtcSessionState::none)
        throw InvalidStateError(stateName(_status));
    const std::optional<URI> targetUri = _ua->normalizeTarget(target);
    if (!targetUri)
        throw TypeError("Invalid target: " + target);
    readSessionTimersExpires(options.sessionTimersExpires);
    if (options.eventHandlers)
        addAllEventHandlers(*options.eventHandlers);
    // One tag serves the From header, through params, and the session id below, so it must exist
    // before the request is built.
    from_tag = newTag();

    OutgoingRequestParams params;
    params.from_tag = from_tag;
    params.to_display_name = options.to_display_name;
    params.call_id = options.call_id;
    // This is a reference to the user agent's own contact. Both flags are set for each call before
    // it is read, and _contact keeps the resulting text for later requests and replies.
    Contact &contact = _ua->contact();
    contact.anonymous = options.anonymous;
    contact.outbound = true;
    _contact = contact.toString();

    std::vector<std::string> extraHeaders = options.extraHeaders;
    const std::string identity = _ua->configuration().uri->toString();
    // When From names another address, the account's own identity goes into P-Preferred-Identity.
    if (options.from_uri) {
        params.from_display_name = options.from_display_name.value_or(std::string());
        params.from_uri = URI::parse(*options.from_uri);
        extraHeaders.push_back("P-Preferred-Identity: " + identity);
    }
    // Comes after the from_uri block so that a call asked to be anonymous shows the anonymous name
    // and address in From, whatever from_uri said.
    if (options.anonymous) {
        params.from_display_name = "Anonymous";
        params.from_uri = URI("sip", "anonymous", "anonymous.invalid");
        extraHeaders.push_back("P-Preferred-Identity: " + identity);
        extraHeaders.push_back("Privacy: id");
    }
    extraHeaders.push_back("Contact: " + _contact);
    extraHeaders.push_back("Content-Type: application/sdp");
    if (_sessionTimers.enabled)
        extraHeaders.push_back("Session-Expires: " + std::to_string(_sessionTimers.defaultExpires));

    auto invite = std::make_shared<InitialOutgoingInviteRequest>(targetUri, _ua, params,
                                                                 std::move(extraHeaders));
    m_outgoingRequest = invite;
    m_id = invite->call_id() + from_tag;

    // The connection is created before initCallback runs, so the callback can already reach it.
    _createRTCConnection(pcConfig, options.rtcConstraints);
    m_direction = Direction::outgoing;
    _remoteIdentity = std::make_shared<NameAddrHeader>(invite->to());

    // Runs before _newRTCSession, which gives the caller a chance to attach handlers before the
    // session is announced.
    if (initCallback)
        initCallback(*this);
    _newRTCSession();

    co_await _sendInitialRequest(mediaConstraints, *_rtcOfferConstraints, options.mediaStream);
}

// A media capture error is rethrown to whoever awaits connect, whereas an error in creating the
// offer or sending is logged and reported through _failed.
QCoro::Task<void> RTCSession::_sendInitialRequest(QVariantMap mediaConstraints,
                                                  QVariantMap rtcOfferConstraints,
                                                  std::shared_ptr<MediaStream> stream)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    m_inviteSender = RequestSender::create(_ua, m_outgoingRequest,
                                           std::static_pointer_cast<RequestSenderListener>(self));

    // Handlers run by connect may have ended the session already; in that case no media is opened.
    if (isEnded())
        throw InvalidStateError("terminated");
    RTCSessionOptions media;
    media.mediaStream = std::move(stream);
    std::exception_ptr captureError;
    // On false, addLocalMedia must have set captureError, because rethrowing a null exception_ptr
    // is undefined behaviour.
    if (!addLocalMedia(media, mediaConstraints, captureError)) {
        // If the session was terminated in the meantime its end has been reported, so _failed is
        // not called again.
        if (_status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
        _failed(Originator::local, nullptr, 500, "User Denied Media Access",
                "User Denied Media Access");
        logger().error("emit \"getusermediafailed\" [error:" + describeException(captureError) +
                       "]");
        emit(EventGetUserMediaFailed());
        std::rethrow_exception(captureError);
    }

    _connecting();
    // Kept at function scope across the co_await: GCC 12 destroys inner-block locals twice.
    SessionDescription offer;
    try {
        offer = co_await _createLocalDescription(SdpType::offer, rtcOfferConstraints);
        // The call may have been canceled during the await. Throwing leads to the handler below
        // and keeps the INVITE from being sent.
        if (_isCanceled || _status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
        m_outgoingRequest->setBody(offer.sdp);
        // Must precede send: _receiveInviteResponse drops responses unless the state is inviteSent
        // or provisionalResponse.
        _status = RtcSessionState::inviteSent;
        logger().debug("emit \"sending\"");
        emit(EventSending(m_outgoingRequest));
        m_inviteSender->send();
    } catch (const std::exception &error) {
        logger().error(std::string("Failed to send initial request: ") + error.what());
        // A session that has already terminated needs no second failure report.
        if (_status == RtcSessionState::terminated)
            co_return;
        _failed(Originator::local, nullptr, 500, "WebRTC Error", "Can't create local SDP");
    }
}

// The listener interface is synchronous, so the coroutine is handed to startSessionTask and its
// result is not awaited here.
void RTCSession::onReceiveResponse(const std::shared_ptr<IncomingResponse> &response)
{
    startSessionTask(_receiveInviteResponse(response));
}

// The resent request takes the place of the first, so later readers of m_outgoingRequest get the
// one that carries the credentials.
void RTCSession::onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend)
{
    m_outgoingRequest = resend;
}

// The order of the tests matters: a 2xx for an established dialog, then a canceled call, then the
// state, and last the code. Putting the state test first would drop repeated 2xx responses, which
// still need an ACK.
QCoro::Task<void> RTCSession::_receiveInviteResponse(std::shared_ptr<IncomingResponse> response)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("receiveInviteResponse()  current status: " + toString(_status) + " ");
    if (!response) {
        logger().debug("No response received");
        co_return;
    }
    response->parseSDP();
    // A missing status code becomes 0, which matches no range below, so such a response is
    // ignored.
    const int code = int(response->status_code.value_or(0));
    // Locals that live across a co_await stay at function scope: GCC 12 destroys those of inner
    // blocks twice.
    const std::shared_ptr<MediaSession> connection = _connection;
    const SessionDescription earlyAnswer{SdpType::answer, response->body.value_or(std::string())};

    // _dialog is set only by a final answer; early dialogs live in _earlyDialogs. A 2xx arriving
    // now is therefore a repeat or comes from another fork.
    if (_dialog && code >= 200 && code < 300) {
        receiveForked2xx(response);
        co_return;
    }
    // A CANCEL may follow only after a provisional response, so a 180 is the moment to send it. A
    // 200 means the answer crossed the cancellation, and the call has to be acknowledged and hung
    // up. A 487 just releases the session from the user agent.
    if (_isCanceled) {
        if (code >= 200)
            releaseFromUserAgent();
        if (code >= 100 && code < 200) {
            sendCancelOnce();
        } else if (code >= 200 && code < 300) {
            _acceptAndTerminate(response);
        }
        co_return;
    }
    // Responses outside the two waiting states are dropped, such as a 180 that arrives after the
    // call was confirmed.
    if (_status != RtcSessionState::inviteSent && _status != RtcSessionState::provisionalResponse)
        co_return;

    // A 100 changes the state but creates no dialog and raises no progress event.
    if (code == 100) {
        _status = RtcSessionState::provisionalResponse;
        co_return;
    }
    if (code > 100 && code < 200) {
        if (!response->to_tag) {
            logger().debug("1xx response received without to tag");
            co_return;
        }
        // Without a Contact no early dialog can be made, but progress is still reported. When
        // _createDialog returns false it has already failed the session.
        if (response->hasHeader("contact") && !_createDialog(*response, DialogType::UAC, true))
            co_return;
        _status = RtcSessionState::provisionalResponse;
        _progress(Originator::remote, response, code);
        // A body in a provisional response is applied as an answer for early media. If it is
        // refused, only an event reports it: the call goes on and may still be answered.
        if (response->body && !response->body->empty()) {
            logger().debug("emit \"sdp\"");
            emit(EventSdp());
            try {
                co_await connection->setRemoteDescription(earlyAnswer);
            } catch (const std::exception &error) {
                logger().error(
                    std::string("emit \"peerconnection:setremotedescriptionfailed\" [error:") +
                    error.what() + "]");
                emit(EventSetRemoteDescriptionFailed());
            }
        }
        co_return;
    }
    if (code >= 200 && code < 300) {
        co_await receiveFinalAnswer(response);
        co_return;
    }
    if (code >= 300)
        _failed(Originator::remote, nullptr, code, sipErrorCause(code), response->reason_phrase);
}

// The peer has answered, so its 2xx needs an ACK even when the call cannot go on. The failure
// paths after the dialog is made therefore call _acceptAndTerminate, which sends ACK and BYE,
// before _failed.
QCoro::Task<void> RTCSession::receiveFinalAnswer(std::shared_ptr<IncomingResponse> response)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    // Set before the first await, so that while this coroutine is suspended another response does
    // not pass the state test and start a second final answer.
    _status = RtcSessionState::confirmed;
    if (!response->body || response->body->empty()) {
        _acceptAndTerminate(response, 400, "Missing SDP");
        _failed(Originator::remote, nullptr, 400, "Bad Media Description", "Missing SDP");
        co_return;
    }
    if (!_createDialog(*response, DialogType::UAC))
        co_return;
    logger().debug("emit \"sdp\"");
    emit(EventSdp());

    // Locals that live across a co_await stay at function scope: GCC 12 destroys those of inner
    // blocks twice.
    const std::shared_ptr<MediaSession> connection = _connection;
    const QVariantMap offerConstraints = _rtcOfferConstraints.value_or(QVariantMap{});
    const SessionDescription answer{SdpType::answer, *response->body};
    SessionDescription offer;
    // After an early answer the connection is stable, and an answer cannot be applied in that
    // state. Setting a new local offer makes room for the final one.
    const SignalingState signaling = connection->signalingState();
    if (signaling == SignalingState::stable || signaling == SignalingState::haveLocalOffer) {
        // After an early answer the final one needs an offer of its own to answer.
        try {
            offer = co_await connection->createOffer(offerConstraints);
            co_await connection->setLocalDescription(offer);
        } catch (const std::exception &error) {
            // If the session ended during an await, its end has been handled elsewhere and must
            // not be reported again as a failure.
            if (isEnded())
                co_return;
            _acceptAndTerminate(response, 500, error.what());
            _failed(Originator::local, nullptr, 500, "WebRTC Error",
                    std::string("Can't create offer ") + error.what());
            co_return;
        }
    }
    try {
        co_await connection->setRemoteDescription(answer);
    } catch (const std::exception &error) {
        if (isEnded())
            co_return;
        _acceptAndTerminate(response, 488, "Not Acceptable Here");
        _failed(Originator::remote, nullptr, 488, "Bad Media Description", "Not Acceptable Here");
        logger().error(std::string("emit \"peerconnection:setremotedescriptionfailed\" [error:") +
                       error.what() + "]");
        emit(EventSetRemoteDescriptionFailed());
        co_return;
    }
    if (isEnded())
        co_return;
    // Only now is the answer known to work. The session is reported as accepted, the ACK goes out,
    // and it is then reported as confirmed.
    _handleSessionTimersInIncomingResponse(*response);
    _accepted(response);
    sendRequest(SipMethod::ACK);
    _confirmed();
}

// Needs _dialog to be set. With remote tag "a" established, another 2xx tagged "a" gets a further
// ACK, while one tagged "b" is a different dialog and gets ACK and BYE.
void RTCSession::receiveForked2xx(const std::shared_ptr<IncomingResponse> &response)
{
    if (response->call_id == _dialog->id.call_id && response->from_tag == _dialog->id.local_tag &&
        response->to_tag == _dialog->id.remote_tag) {
        sendRequest(SipMethod::ACK);
        return;
    }
    // Another fork answered too: that dialog is acknowledged and ended on its own.
    std::unique_ptr<Dialog> fork;
    try {
        fork = std::make_unique<Dialog>(this, *response, DialogType::UAC);
    } catch (const std::exception &error) {
        logger().debug(error.what());
        return;
    }
    fork->sendRequest(SipMethod::ACK);
    fork->sendRequest(SipMethod::BYE);
    // The dialog belongs to this function alone, so it is terminated before it is destroyed on
    // return.
    fork->terminate();
}

// False means the dialog could not be built and _failed has already been called, so callers just
// return. With early set, the result goes into _earlyDialogs and _dialog stays untouched.
bool RTCSession::_createDialog(IncomingMessage &message, DialogType type, bool early)
{
    // The local tag is the To tag when we received the INVITE and the From tag when we sent it.
    const std::string localTag =
        type == DialogType::UAS ? message.to_tag.value_or("") : message.from_tag.value_or("");
    const std::string remoteTag =
        type == DialogType::UAS ? message.from_tag.value_or("") : message.to_tag.value_or("");
    // The remote tag keeps forks apart: 180 responses tagged "a" and "b" give two early dialogs,
    // while a second 180 tagged "a" finds the first one again.
    const std::string key = message.call_id.value_or("") + localTag + remoteTag;

    if (early) {
        if (_earlyDialogs.count(key))
            return true;
        try {
            _earlyDialogs[key] = std::make_unique<Dialog>(this, message, type, DialogState::EARLY);
        } catch (const std::exception &error) {
            logger().debug(error.what());
            _failed(Originator::remote, nullptr, 500, "Internal Error",
                    "Can't create Early Dialog");
            return false;
        }
        return true;
    }

    from_tag = message.from_tag.value_or("");
    to_tag = message.to_tag.value_or("");
    // A 200 from a fork that has rung before promotes its early dialog instead of building a new
    // one. The pointer is moved out before the emptied entry is erased.
    if (auto found = _earlyDialogs.find(key); found != _earlyDialogs.end()) {
        found->second->update(message, type);
        _dialog = std::move(found->second);
        _earlyDialogs.erase(found);
        return true;
    }
    try {
        _dialog = std::make_unique<Dialog>(this, message, type);
    } catch (const std::exception &error) {
        logger().debug(error.what());
        _failed(Originator::remote, nullptr, 500, "Internal Error",
                "Can't create Confirmed Dialog");
        return false;
    }
    return true;
}

// Acknowledges a 2xx and hangs up at once. With 488 and "Not Acceptable Here" the BYE carries
// Reason: SIP ;cause=488; text="Not Acceptable Here"; without a code it carries no Reason.
void RTCSession::_acceptAndTerminate(const std::shared_ptr<IncomingResponse> &response,
                                     std::optional<int> statusCode, const std::string &reason)
{
    logger().debug("acceptAndTerminate() status_code: " +
                   (statusCode ? std::to_string(*statusCode) : std::string("null")) +
                   " reason: " + reason);
    std::vector<std::string> extraHeaders;
    if (statusCode)
        extraHeaders.push_back("Reason: SIP ;cause=" + std::to_string(*statusCode) + "; text=\"" +
                               reason + "\"");
    // Three cases: an existing dialog is used, an ended session gets a temporary one, and a
    // session still running without a dialog creates its own through _createDialog.
    Dialog *dialog = _dialog.get();
    std::unique_ptr<Dialog> ofEndedSession;
    if (!dialog && isEnded()) {
        // A canceled session takes no dialog of its own: this one lives for the ACK and BYE.
        try {
            ofEndedSession = std::make_unique<Dialog>(this, *response, DialogType::UAC);
        } catch (const std::exception &error) {
            logger().debug(error.what());
            return;
        }
        dialog = ofEndedSession.get();
    } else if (!dialog) {
        if (!_createDialog(*response, DialogType::UAC))
            return;
        dialog = _dialog.get();
    }
    // The ACK comes first because it completes the INVITE that the BYE then ends.
    dialog->sendRequest(SipMethod::ACK);
    dialog->sendRequest(SipMethod::BYE, DialogRequestOptions{std::move(extraHeaders), {}, {}});
    if (ofEndedSession)
        ofEndedSession->terminate();
}

} // namespace talvenet
