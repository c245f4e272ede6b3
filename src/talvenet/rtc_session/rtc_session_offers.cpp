/*
 * Answers what the peer starts inside an established call: re-INVITE, UPDATE and an INVITE with
 * Replaces. A re-INVITE or UPDATE that carries SDP goes through _processInDialogSdpOffer, which
 * applies the offer, tracks the peer's hold, lets the owner's hook act and returns the answer, or
 * throws. A re-INVITE answer then passes through an event whose listeners may accept or reject it,
 * while an UPDATE is answered at once. The coroutines share _status, _remoteHold, _lateSdp and
 * m_makingOffer, and look at _status again after a suspension because the call may have ended
 * meanwhile.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/hold_directions.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/transaction_base.h"

#include <QString>
#include <QVariantList>

namespace talvenet {

namespace {

// Whether a Replaces header value carries the "early-only" flag among its parameters.
bool isEarlyOnly(const std::string &replaces)
{
    // Each pass takes the text between two semicolons. For "a;to-tag=1;early-only" the first pass
    // reads "to-tag=1" and the second "early-only". On the last parameter end is npos, so the
    // length runs past the string and substr cuts it at the end.
    std::size_t at = replaces.find(';');
    while (at != std::string::npos) {
        const std::size_t end = replaces.find(';', at + 1);
        QString parameter = QString::fromStdString(replaces.substr(at + 1, end - at - 1));
        if (parameter.trimmed().compare(QStringLiteral("early-only"), Qt::CaseInsensitive) == 0)
            return true;
        at = end;
    }
    return false;
}

// Trims spaces and tabs, so " application/sdp" compares equal to the plain type. A missing or
// blank header gives an empty string, which the callers answer with 415.
std::string contentTypeOf(const IncomingRequest &request)
{
    const std::string value = request.getHeader("Content-Type").value_or(std::string());
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return value.substr(begin, value.find_last_not_of(" \t") - begin + 1);
}

bool hasBody(const IncomingRequest &request)
{
    return request.body && !request.body->empty();
}

// A reply that throws is logged and goes no further, so callers carry on as if the answer had been
// sent and must not rely on it for state changes.
void replyLogged(IncomingRequest &request, int code, ReplyOptions options = {})
{
    try {
        reply(request, code, std::move(options));
    } catch (const std::exception &error) {
        logger().error("cannot answer " + std::to_string(code) + ": " + error.what());
    }
}

// What the built-in video upgrade opens: the camera alone, the call's audio is already sent.
QVariantMap cameraConstraints()
{
    const QVariantMap mandatory{{QStringLiteral("minWidth"), QStringLiteral("640")},
                                {QStringLiteral("minHeight"), QStringLiteral("480")},
                                {QStringLiteral("minFrameRate"), QStringLiteral("30")}};
    const QVariantMap video{{QStringLiteral("mandatory"), mandatory},
                            {QStringLiteral("facingMode"), QStringLiteral("user")}};
    return QVariantMap{{QStringLiteral("audio"), false}, {QStringLiteral("video"), video}};
}

// Runs the owner's hook; its failure never stops the answer.
QCoro::Task<void> runOfferHook(std::function<QCoro::Task<void>(MediaSession &)> hook,
                               std::shared_ptr<MediaSession> connection)
{
    // Both arguments are held by value in the coroutine frame, so the hook and the connection
    // outlive a suspension even if the session replaces its own.
    if (!hook || !connection)
        co_return;
    try {
        co_await hook(*connection);
    } catch (...) {
        logger().error("in-dialog offer hook failed: " +
                       describeException(std::current_exception()));
    }
}

} // namespace

// Takes one of three ways: 491 when our own offer is under way, our offer in the 200 when the
// request has no body, or an answer to the peer's offer. The request is held by value so that it
// survives the suspensions.
QCoro::Task<void> RTCSession::_receiveReinvite(std::shared_ptr<IncomingRequest> request)
{
    // Keeps the session alive until the coroutine ends, even if its owner lets go of it during a
    // co_await.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("receiveReinvite()");
    if (m_makingOffer) {
        // Our own offer is on its way out: the two cross as if ours were sent (glare).
        replyLogged(*request, 491);
        co_return;
    }
    const std::string contentType = contentTypeOf(*request);
    // Reset for each re-INVITE because answerReinvite reads it: a true left from an earlier
    // request without an offer would have an ordinary answer put through _mangleOffer.
    _lateSdp = false;
    SessionDescription local;
    bool made = true;
    const QVariantMap constraints = _rtcOfferConstraints.value_or(QVariantMap());

    if (!hasBody(*request)) {
        // No offer: ours goes in the 200 and the answer comes with the ACK.
        _lateSdp = true;
        try {
            local = co_await _createLocalDescription(SdpType::offer, constraints);
        } catch (const std::exception &error) {
            logger().error(std::string("re-INVITE without offer: ") + error.what());
            made = false;
        }
        // The call may have ended while the offer was being made; then neither a 500 nor a 200 is
        // sent from here.
        if (_status == RtcSessionState::terminated)
            co_return;
        if (!made) {
            replyLogged(*request, 500);
            co_return;
        }
        // This path raises no EventReInvite, so listeners cannot reject a re-INVITE that came
        // without an offer.
        answerReinvite(request, local.sdp);
        co_return;
    }
    if (contentType != "application/sdp") {
        logger().debug("invalid Content-Type");
        replyLogged(*request, 415);
        co_return;
    }
    try {
        // A refused offer has already been answered with 488 and a failed answer with 500 by the
        // time this throws, so the code below must not reply again. If the session has ended it
        // throws without a reply.
        local = co_await _processInDialogSdpOffer(request);
    } catch (const std::exception &error) {
        logger().debug(std::string("re-INVITE offer not taken: ") + error.what());
        made = false;
    }
    if (!made)
        co_return;
    emitReinvite(request, local.sdp);
}

// Offers the decision to listeners once the answer is ready. The SDP travels inside the event's
// callback, so nothing has to be computed again when the listener accepts later.
void RTCSession::emitReinvite(const std::shared_ptr<IncomingRequest> &request,
                              std::string answerSdp)
{
    EventReInvite event(request);
    const QVariant media = request->parseSDP().value(QStringLiteral("media"));
    // Several sections of one type set the flag once: audio, audio, video gives hasAudio and
    // hasVideo both true.
    for (const QVariant &entry : media.toList()) {
        const QString type = entry.toMap().value(QStringLiteral("type")).toString();
        event.hasAudio = event.hasAudio || type == QLatin1String("audio");
        event.hasVideo = event.hasVideo || type == QLatin1String("video");
    }
    std::weak_ptr<RTCSession> weak = weak_from_this();
    // The weak pointer lets a listener keep the event without keeping the session alive. False
    // means the session is gone or terminated; true means the 200 was attempted, since an error in
    // sending is only logged.
    event.callback = [weak, request, answerSdp](const QVariantMap &) {
        auto self = weak.lock();
        if (!self || self->_status == RtcSessionState::terminated)
            return false;
        try {
            self->answerReinvite(request, answerSdp);
        } catch (const std::exception &error) {
            logger().error(std::string("Got anerror on re-INVITE: ") + error.what());
        }
        return true;
    };
    // Works only while the call is confirmed. Once an accepted re-INVITE has moved the state to
    // waitingForAck, a late reject returns false and sends nothing.
    event.reject = [weak, request](const QVariantMap &options) {
        auto self = weak.lock();
        if (!self || self->_status != RtcSessionState::confirmed)
            return false;
        // Without a status_code the answer is 403. A code must lie between 300 and 699, so 200
        // throws TypeError to the listener before anything is sent.
        const int code = options.value(QStringLiteral("status_code"), 403).toInt();
        if (code < 300 || code > 699)
            throw TypeError("Invalid status_code: " + std::to_string(code));
        ReplyOptions reply;
        if (options.contains(QStringLiteral("reason_phrase")))
            reply.reason = options.value(QStringLiteral("reason_phrase")).toString().toStdString();
        for (const QVariant &line : options.value(QStringLiteral("extraHeaders")).toList())
            reply.extraHeaders.push_back(line.toString().toStdString());
        logger().info("Rejecting with status code: " + std::to_string(code) +
                      ", reason: " + reply.reason.value_or(std::string()));
        replyLogged(*request, code, std::move(reply));
        return true;
    };
    // Nobody to decide: the re-INVITE is taken, as the peer's transaction must end somehow.
    if (!hasListeners<EventReInvite>()) {
        event.callback({});
        return;
    }
    emit(event);
}

// Sends the 200 with either our answer or, when _lateSdp is set, our offer after _mangleOffer. An
// exception from reply is not caught here and reaches the caller.
void RTCSession::answerReinvite(const std::shared_ptr<IncomingRequest> &request, std::string sdp)
{
    std::vector<std::string> headers;
    headers.push_back("Contact: " + _contact);
    _handleSessionTimersInIncomingRequest(*request, headers);
    if (_lateSdp)
        sdp = _mangleOffer(sdp);
    ReplyOptions options;
    options.extraHeaders = headers;
    options.body = sdp;
    std::weak_ptr<RTCSession> weak = weak_from_this();
    // The state changes and the timers start only after the 200 has gone out. The 2xx timer
    // receives the same body and headers that were sent.
    options.onSuccess = [weak, request, sdp, headers] {
        auto self = weak.lock();
        if (!self || self->isEnded())
            return;
        self->_status = RtcSessionState::waitingForAck;
        self->_setInvite2xxTimer(request, sdp, headers);
        self->_setACKTimer();
    };
    // A 200 that could not be delivered is treated as a transport error, unless the session has
    // ended already.
    options.onFailure = [weak] {
        if (auto self = weak.lock(); self && !self->isEnded())
            self->onTransportError();
    };
    reply(*request, 200, std::move(options));
}

// Listeners hear of the UPDATE first, but their event does not decide the outcome here: the method
// goes on to answer by itself.
QCoro::Task<void> RTCSession::_receiveUpdate(std::shared_ptr<IncomingRequest> request)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("receiveUpdate()");
    emit(EventUpdate(request));
    std::vector<std::string> headers;
    headers.push_back("Contact: " + _contact);
    ReplyOptions options;
    SessionDescription answer;
    bool made = true;

    // Without a body there is no offer to negotiate, so the session timers are handled and a plain
    // 200 follows. This comes before the glare check, as such an UPDATE cannot cross with an offer
    // of ours.
    if (!hasBody(*request)) {
        _handleSessionTimersInIncomingRequest(*request, headers);
        options.extraHeaders = std::move(headers);
        replyLogged(*request, 200, std::move(options));
        co_return;
    }
    if (contentTypeOf(*request) != "application/sdp") {
        logger().debug("invalid Content-Type");
        replyLogged(*request, 415);
        co_return;
    }
    if (m_makingOffer) {
        replyLogged(*request, 491);
        co_return;
    }
    try {
        // As with a re-INVITE, refusals have been answered inside the call, so a failure ends here
        // without another reply.
        answer = co_await _processInDialogSdpOffer(request);
    } catch (const std::exception &error) {
        logger().error(std::string("Got error on UPDATE: ") + error.what());
        made = false;
    }
    if (!made || _status == RtcSessionState::terminated)
        co_return;
    // The timers are handled only once the offer has been taken, and before headers is moved into
    // the reply.
    _handleSessionTimersInIncomingRequest(*request, headers);
    options.extraHeaders = std::move(headers);
    options.body = answer.sdp;
    replyLogged(*request, 200, std::move(options));
}

void RTCSession::_receiveReplaces(const std::shared_ptr<IncomingRequest> &request)
{
    logger().debug("receiveReplaces()");
    emit(EventReplaces(request));
    // Listeners run inside emit and may send a final answer there. The transaction is then gone or
    // past PROCEEDING, and a second answer must not follow.
    const auto transaction = request->server_transaction.lock();
    if (!transaction || (transaction->state != TransactionState::TRYING &&
                         transaction->state != TransactionState::PROCEEDING))
        return; // a listener has answered it
    // "early-only" asks for this call only while it rings; it is established.
    if (isEarlyOnly(request->getHeader("replaces").value_or(std::string()))) {
        replyLogged(*request, 486);
        return;
    }
    // The caller knows this call's Call-ID and both tags and takes its place (an attended
    // transfer completing): the INVITE becomes a new call, and this one is hung up as soon as
    // the new one is confirmed. Until then this call goes on, so a failed replacement loses
    // nothing.
    auto replacing = std::make_shared<RTCSession>(_ua);
    // Set before init_incoming so that the new session knows which call it replaces when it starts
    // on the INVITE. The weak link does not keep the old call alive.
    replacing->m_replaced = weak_from_this();
    replacing->init_incoming(request);
}

// Order matters: local video is added, the offer is applied, hold events go out, the hook runs,
// and then the answer is created. Returns the answer without sending it. Where it throws after a
// refused offer or a failed answer, it has already replied.
QCoro::Task<SessionDescription>
RTCSession::_processInDialogSdpOffer(std::shared_ptr<IncomingRequest> request)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("_processInDialogSdpOffer()");
    // A copy of its own keeps the media session alive across the awaits, even if the session drops
    // _connection.
    const std::shared_ptr<MediaSession> connection = _connection;
    if (!connection)
        throw InvalidStateError("terminated");
    // The built-in camera upgrade runs only when the owner has set no hook; with a hook, local
    // video is left to the owner.
    const OfferedHold offered = readOfferedHold(request->parseSDP());
    if (offered.video && !inDialogOfferHook)
        upgradeToVideoForOffer();

    logger().debug("emit \"sdp\"");
    const SessionDescription offer{SdpType::offer,
                                   _sdpOfferToWebRTC(request->body).value_or(std::string())};
    // Copied before the first await, so the answer is restored against the sections removed at
    // this moment, whatever happens to the member meanwhile.
    const std::vector<RemovedMediaSection> removed = m_removedSections;
    emit(EventSdp());
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    // Carries the error out of the handler, with empty meaning success. An exception without a
    // message therefore gets a placeholder text, or it would pass for success.
    std::string failure;
    try {
        co_await connection->setRemoteDescription(offer);
    } catch (const std::exception &error) {
        failure = error.what();
        if (failure.empty())
            failure = "offer refused";
    }
    // Tested before failure: if the call ended during the await, an error that came with it must
    // not be answered with 488.
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");
    if (!failure.empty()) {
        replyLogged(*request, 488);
        logger().error("emit \"peerconnection:setremotedescriptionfailed\" [error:" + failure +
                       "]");
        emit(EventSetRemoteDescriptionFailed());
        throw TypeError("peerconnection.setRemoteDescription() failed");
    }

    // Events go out only on a change, so a second hold offer in a row raises none. The flag is set
    // first so that _setLocalMediaStatus and the listeners see the new state.
    if (_remoteHold && !offered.hold) {
        _remoteHold = false;
        _onunhold();
    } else if (!_remoteHold && offered.hold) {
        _remoteHold = true;
        _onhold(Originator::remote);
    }

    // Placed between the remote description and the answer, so that tracks the hook adds can still
    // be part of that answer.
    QCoro::Task<void> hooked = runOfferHook(inDialogOfferHook, connection);
    co_await std::move(hooked);
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    SessionDescription answer;
    const QVariantMap answerConstraints = _rtcAnswerConstraints.value_or(QVariantMap());
    try {
        // The variable failure is still empty here, because a refused offer has thrown above, and
        // so it can report this step too.
        answer = co_await _createLocalDescription(SdpType::answer, answerConstraints);
    } catch (const std::exception &error) {
        failure = error.what();
        if (failure.empty())
            failure = "answer not created";
    }
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");
    if (!failure.empty()) {
        replyLogged(*request, 500);
        throw TypeError("_createLocalDescription() failed");
    }
    answer.sdp = restoreRejectedSections(answer.sdp, removed);
    // The answer keeps this side's own hold: nothing it holds is received (RFC 3264 section 6.1),
    // so a hold met by the peer's hold is inactive from this answer on.
    if (_localHold)
        answer.sdp = holdDirections(answer.sdp, true, _remoteHold);
    co_return answer;
}

// Runs before the offer is applied and expects _connection to be set. Each problem is only logged,
// so the offer is still answered when no camera can be opened.
void RTCSession::upgradeToVideoForOffer()
{
    bool camera = false;
    try {
        camera = _connection->hasVideoInput();
    } catch (const std::exception &error) {
        logger().warning(std::string("Failed to enumerate devices: ") + error.what());
    }
    if (!camera) {
        logger().warning("Remote wants to upgrade to video but no camera available to send");
        return;
    }
    std::shared_ptr<MediaStream> stream;
    try {
        stream = _connection->addLocalMedia(cameraConstraints());
    } catch (const std::exception &error) {
        logger().warning(std::string("Remote wants to upgrade to video but failed to get local "
                                     "video: ") +
                         error.what());
        return;
    }
    if (!stream->hasVideo())
        logger().warning("Remote wants to upgrade to video but failed to get local video");
    // An existing stream gains the video tracks and keeps its audio. Without one, the session
    // adopts the new stream and marks it as its own.
    if (_localMediaStream) {
        _localMediaStream->addVideoTracksFrom(*stream);
    } else {
        _localMediaStream = stream;
        _ownsLocalStream = true;
    }
    emitStream(Originator::local, _localMediaStream);
}

// Callers set the hold flag beforehand. The local media status is updated before the event, so
// listeners find it already in force.
void RTCSession::_onhold(Originator originator)
{
    logger().debug("session onhold");
    _setLocalMediaStatus();
    logger().debug("emit \"hold\"");
    EventCallHold event;
    event.session = shared_from_this();
    event.originator = originator;
    emit(event);
}

void RTCSession::_onunhold()
{
    logger().debug("session onunhold");
    _setLocalMediaStatus();
    logger().debug("emit \"unhold\"");
    EventCallUnhold event;
    event.session = shared_from_this();
    emit(event);
}

} // namespace talvenet
