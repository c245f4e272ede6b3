/*
 * Sends new offers inside an established call and carries the result back to whoever asked. hold,
 * unhold and renegotiate check the call state, hang handlers on an event set and start a task for
 * one of the three senders. The senders fill a shared InDialogOffer and meet in sendInDialogOffer,
 * which creates the SDP and sends the INVITE or UPDATE. The response comes back through
 * onInDialogOfferAnswered or onInDialogOfferRefused, and the outcome reaches the caller as
 * EventSucceeded or EventCallFailed on the offer's own handler set. The same InDialogOffer object
 * stays in use for a retry after glare, so its flags record what has already happened to it.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/random_source.h"
#include "talvenet/rtc_session/hold_directions.h"
#include "talvenet/rtc_session/in_dialog_offer.h"
#include "talvenet/rtc_session/session_task.h"

namespace talvenet {

namespace {

// Gives back a usable set in either case, so later code can register on it and emit to it without
// a null test.
std::shared_ptr<EventManager> handlerSet(const ReOfferOptions &options)
{
    return options.eventHandlers ? options.eventHandlers : std::make_shared<EventManager>();
}

// Registers a handler that lives as long as the handler set: it holds its own listener.
template<typename E>
void whileSetLives(EventManager &handlers, std::function<void(const E &)> handler)
{
    Listener keep;
    handlers.on<E>(keep, [keep, handler = std::move(handler)](const E &event) { handler(event); });
}

// A video upgrade unless the media asked for exclude video or the offer constraints already
// say what to receive. Throws when an entry that must be a map is not one.
bool isVideoUpgrade(const ReOfferOptions &options, const std::optional<QVariantMap> &offer)
{
    // With no media constraints at all the answer starts as yes; constraints can then turn it to
    // no.
    bool wantsVideo = !options.mediaConstraints;
    if (options.mediaConstraints) {
        const QVariant video = options.mediaConstraints->value(QStringLiteral("video"));
        // Only a real boolean false excludes video. A missing "video" key, a map or a string
        // counts as wanting it.
        const bool videoFalse = video.typeId() == QMetaType::Bool && !video.toBool();
        const QVariant mandatory = options.mediaConstraints->value(QStringLiteral("mandatory"));
        if (mandatory.isValid() && mandatory.typeId() != QMetaType::QVariantMap)
            throw TypeError("\"mandatory\" is not a map");
        // "mandatory" outranks a false "video": {video: false} gives no upgrade, {video: false,
        // mandatory: {video: ...}} gives one, and {audio: true} gives one too because "video" is
        // absent.
        wantsVideo = !videoFalse || mandatory.toMap().contains(QStringLiteral("video"));
    }
    // The presence of the key decides, not its value: offerToReceiveVideo set to false also stops
    // the upgrade.
    const bool offerSaysVideo = offer && offer->contains(QStringLiteral("offerToReceiveVideo"));
    return wantsVideo && !offerSaysVideo;
}

// A missing header and one made of blanks both give an empty string, so callers need a single
// comparison.
std::string trimmedHeader(const IncomingMessage &message, const char *name)
{
    const std::string value = message.getHeader(name).value_or(std::string());
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // A non-blank character is known to exist here, so find_last_not_of finds one as well. For "
    // application/sdp " begin is 1 and the last match is 15, which gives a length of 15.
    return value.substr(begin, value.find_last_not_of(" \t") - begin + 1);
}

// A body made only of spaces and line breaks counts as no body. When this returns false the
// optional holds a value, and applyInDialogAnswer relies on that.
bool blank(const std::optional<std::string> &body)
{
    return !body || body->find_first_not_of(" \t\r\n") == std::string::npos;
}

// RFC 3261 section 14.1: the owner of the Call-ID waits 2.1 to 4 s, the other side up to 2 s,
// in steps of 10 ms.
std::chrono::milliseconds glareDelay(bool ownsCallId)
{
    // With a draw of 0.5 the Call-ID owner gets 2100 + 10 * 95 = 3050 ms and the other side 10 *
    // 100 = 1000 ms. The two ranges do not overlap, so the sides do not collide again at the same
    // moment.
    const double draw = randomDouble();
    if (ownsCallId)
        return std::chrono::milliseconds(2100 + 10 * int(draw * 191));
    return std::chrono::milliseconds(10 * int(draw * 201));
}

} // namespace

// --- hold, unhold, renegotiate -------------------------------------------------------------

bool RTCSession::_isReadyToReOffer() const
{
    // The tests run in this order because the last one dereferences _dialog, which the second has
    // shown to be set. Callers ask before they change any hold flag, so a refusal leaves the
    // session as it was.
    if (!_webRtcIdle) {
        logger().debug("_isReadyToReOffer() | internal WebRTC status not ready");
        return false;
    }
    if (!_dialog) {
        logger().debug("_isReadyToReOffer() | session not established yet");
        return false;
    }
    // A re-offer waiting out glare is still outstanding.
    if (_dialog->uac_pending_reply || _dialog->uas_pending_reply || m_glareRetry.isActive()) {
        logger().debug(
            "_isReadyToReOffer() | there is another INVITE/UPDATE transaction in progress");
        return false;
    }
    return true;
}

// False means nothing was changed or sent, which includes a call already on hold. True means only
// that the offer was started; the peer's decision arrives later through the handlers or done.
bool RTCSession::hold(ReOfferOptions options, ResponseCallback done)
{
    logger().debug("hold()");
    if (_status != RtcSessionState::waitingForAck && _status != RtcSessionState::confirmed)
        return false;
    if (_localHold || !_isReadyToReOffer())
        return false;
    // Must be set before the task starts: _mangleOffer reads the flag when the offer is written,
    // and without it the peer would get an offer with unchanged directions.
    _localHold = true;
    _onhold(Originator::local);

    const std::shared_ptr<EventManager> handlers = handlerSet(options);
    whileSetLives<EventSucceeded>(*handlers, [done](const EventSucceeded &event) {
        if (done)
            done(event.response);
    });
    // A refused hold leaves the call as it was: still up, and no longer held.
    whileSetLives<EventCallFailed>(*handlers, [weak = weak_from_this()](const EventCallFailed &) {
        // The flag is tested again because time has passed since the offer left: if the call ended
        // or the hold is already gone, there is nothing to roll back.
        auto self = weak.lock();
        if (!self || self->isEnded() || !self->_localHold)
            return;
        logger().warning("hold() | the peer refused the offer, call resumed");
        self->_localHold = false;
        self->_onunhold();
    });

    // A fresh options object carries over just the handlers and headers. Constraints stay unset,
    // so the sender falls back to those of the session.
    ReOfferOptions request;
    request.eventHandlers = handlers;
    request.extraHeaders = std::move(options.extraHeaders);
    if (options.useUpdate) {
        // _sendUpdate takes its withOffer flag from here. An UPDATE without an offer would carry
        // no SDP, and the peer would never see the hold.
        request.sdpOffer = true;
        startSessionTask(_sendUpdate(std::move(request)));
    } else {
        startSessionTask(_sendReinvite(std::move(request)));
    }
    return true;
}

// The mirror image of hold, but it takes no options and goes out as a re-INVITE.
bool RTCSession::unhold()
{
    logger().debug("unhold()");
    if (_status != RtcSessionState::waitingForAck && _status != RtcSessionState::confirmed)
        return false;
    if (!_localHold || !_isReadyToReOffer())
        return false;
    // Cleared before sending for the same reason hold sets it early. If the peer holds the call as
    // well, _mangleOffer still rewrites the directions for that side.
    _localHold = false;
    _onunhold();

    const auto handlers = std::make_shared<EventManager>();
    whileSetLives<EventCallFailed>(*handlers, [weak = weak_from_this()](const EventCallFailed &) {
        auto self = weak.lock();
        // Here the rollback applies only while the call is still off hold; a hold made in the
        // meantime stands.
        if (!self || self->isEnded() || self->_localHold)
            return;
        logger().warning("unhold() | the peer refused the offer, call still held");
        self->_localHold = true;
        self->_onhold(Originator::local);
    });
    ReOfferOptions request;
    request.eventHandlers = handlers;
    startSessionTask(_sendReinvite(std::move(request)));
    return true;
}

bool RTCSession::renegotiate(ReOfferOptions options, ResponseCallback done)
{
    logger().debug("renegotiate()");
    const std::shared_ptr<EventManager> handlers = handlerSet(options);
    // Constraints given for this call replace the session's as a whole; the two maps are not
    // merged.
    const std::optional<QVariantMap> offerConstraints =
        options.rtcOfferConstraints ? options.rtcOfferConstraints : _rtcOfferConstraints;
    if (options.pcConfig) {
        // A non-empty sdpSemantics inside pcConfig overrides the separate option. Only the video
        // upgrade below makes use of it.
        const QString semantics =
            options.pcConfig->value(QStringLiteral("sdpSemantics")).toString();
        if (!semantics.isEmpty())
            options.sdpSemantics = semantics.toStdString();
    }
    if (_status != RtcSessionState::waitingForAck && _status != RtcSessionState::confirmed)
        return false;

    bool upgrade = false;
    try {
        // If this throws, upgrade stays false and the renegotiation goes on without capturing
        // video.
        upgrade = isVideoUpgrade(options, offerConstraints);
    } catch (const std::exception &error) {
        logger().warning(std::string("Failed to determine upgrade to video: ") + error.what());
    }
    if (!_isReadyToReOffer())
        return false;

    // Unlike in hold, done is skipped when the event has no response.
    whileSetLives<EventSucceeded>(*handlers, [done](const EventSucceeded &event) {
        if (done && event.response)
            done(event.response);
    });
    // The call stays up when the peer refuses new media; the caller hears it on its handlers.
    whileSetLives<EventCallFailed>(*handlers, [](const EventCallFailed &) {
        logger().warning("renegotiate() | the peer refused the offer, media unchanged");
    });
    _setLocalMediaStatus();

    ReOfferOptions request;
    request.eventHandlers = handlers;
    request.extraHeaders = std::move(options.extraHeaders);
    request.rtcOfferConstraints = offerConstraints;
    // useUpdate is tested first and so wins over an upgrade: an UPDATE renegotiates the present
    // media and opens no camera.
    if (options.useUpdate) {
        request.sdpOffer = true;
        startSessionTask(_sendUpdate(std::move(request)));
    } else if (upgrade) {
        request.mediaConstraints = std::move(options.mediaConstraints);
        request.sdpSemantics = std::move(options.sdpSemantics);
        startSessionTask(_sendVideoUpgradeReinvite(std::move(request)));
    } else {
        startSessionTask(_sendReinvite(std::move(request)));
    }
    return true;
}

// Changes only the text sent to the peer; the local description passed in stays untouched. With
// neither side on hold the SDP is returned as it came.
std::string RTCSession::_mangleOffer(const std::string &sdp)
{
    if (!_localHold && !_remoteHold)
        return sdp;
    if (_localHold && _remoteHold)
        logger().debug("mangleOffer() | both on hold, mangling offer");
    else if (_localHold)
        logger().debug("mangleOffer() | me on hold, mangling offer");
    else
        logger().debug("mangleOffer() | remote on hold, mangling offer");
    return holdDirections(sdp, _localHold, _remoteHold);
}

// --- the three senders -----------------------------------------------------------------------

QCoro::Task<void> RTCSession::_sendReinvite(ReOfferOptions options)
{
    logger().debug("sendReinvite()");
    auto offer = std::make_shared<InDialogOffer>();
    offer->method = SipMethod::INVITE;
    offer->options = std::move(options);
    // The later steps emit on this set without testing it, so it has to exist even when the caller
    // gave none.
    offer->options.eventHandlers = handlerSet(offer->options);
    if (!offer->options.rtcOfferConstraints)
        offer->options.rtcOfferConstraints = _rtcOfferConstraints;
    // Ownership is shared because the offer outlives this task: the response handlers and a glare
    // retry hold on to it.
    co_await sendInDialogOffer(std::move(offer));
}

QCoro::Task<void> RTCSession::_sendUpdate(ReOfferOptions options)
{
    logger().debug("sendUpdate()");
    auto offer = std::make_shared<InDialogOffer>();
    offer->method = SipMethod::UPDATE;
    // Read before the next line moves options away.
    offer->withOffer = options.sdpOffer;
    offer->options = std::move(options);
    offer->options.eventHandlers = handlerSet(offer->options);
    if (!offer->options.rtcOfferConstraints)
        offer->options.rtcOfferConstraints = _rtcOfferConstraints.value_or(QVariantMap{});
    co_await sendInDialogOffer(std::move(offer));
}

QCoro::Task<void> RTCSession::_sendVideoUpgradeReinvite(ReOfferOptions options)
{
    logger().debug("sendVideoUpgradeReinvite()");
    // Keeps the session alive while the task is suspended, and serves as the session in the
    // failure event.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    auto offer = std::make_shared<InDialogOffer>();
    offer->method = SipMethod::INVITE;
    offer->options = std::move(options);
    offer->options.eventHandlers = handlerSet(offer->options);
    if (!offer->options.rtcOfferConstraints)
        offer->options.rtcOfferConstraints = _rtcOfferConstraints;
    QVariantMap media = offer->options.mediaConstraints.value_or(QVariantMap{});
    // Overrides what the caller asked for: {audio: true, video: true} becomes {audio: false,
    // video: true}, so the running call does not get a second audio capture.
    media.insert(QStringLiteral("audio"), false);

    const std::string &semantics = offer->options.sdpSemantics;
    // Wrong semantics, a missing connection and a failed capture are all gathered here, so that
    // one block below reports them.
    std::exception_ptr failure;
    if (semantics != "unified-plan" && semantics != "plan-b") {
        logger().error("Unkown sdp semantics " + semantics);
        failure = std::make_exception_ptr(NotReadyError("Unkown sdp semantics " + semantics));
    } else if (!_connection) {
        failure = std::make_exception_ptr(InvalidStateError("terminated"));
    } else {
        try {
            // The engine sends every track of the capture; with audio off that is the video.
            const std::shared_ptr<MediaStream> camera = _connection->addLocalMedia(media);
            // Tells _close that it has to stop the stream, since the session opened it.
            _ownsLocalStream = true;
            // New video joins the stream already in use, so its audio tracks remain in the same
            // object.
            if (_localMediaStream)
                _localMediaStream->addVideoTracksFrom(*camera);
            else
                _localMediaStream = camera;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // An ended session gets the exception instead of events, since no call is left whose
        // upgrade could fail.
        if (_status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
        // No camera is no reason to lose the call: the upgrade fails, the audio goes on.
        logger().error("emit \"getusermediafailed\" [error:" + describeException(failure) + "]");
        emit(EventGetUserMediaFailed());
        EventCallFailed failed;
        failed.session = self;
        failed.originator = Originator::local;
        failed.cause = ErrorCause{480, "User Denied Media Access", "User Denied Media Access"};
        // Nothing has been sent at this point; the 480 is a local cause and not a response of the
        // peer.
        offer->options.eventHandlers->emit(failed);
        co_return;
    }
    emitStream(Originator::local, _localMediaStream);
    co_await sendInDialogOffer(std::move(offer));
}

// Runs once per attempt, from a sender or from the glare retry. It therefore reads the offer
// without using it up and creates the SDP anew each time, so a retry reflects the hold state at
// that moment.
QCoro::Task<void> RTCSession::sendInDialogOffer(std::shared_ptr<InDialogOffer> offer)
{
    const std::shared_ptr<RTCSession> self = shared_from_this();
    const bool invite = offer->method == SipMethod::INVITE;
    // A copy, because the lines below append to it. Appending to the stored list would send
    // Contact and the other headers twice on a retry.
    std::vector<std::string> headers = offer->options.extraHeaders;
    headers.push_back("Contact: " + _contact);
    const std::optional<std::string> expires = sessionExpiresHeader();
    if (invite)
        headers.push_back("Content-Type: application/sdp");
    if (expires)
        headers.push_back(*expires);
    if (!invite && offer->withOffer)
        headers.push_back("Content-Type: application/sdp");

    std::optional<std::string> body;
    SessionDescription local;
    std::string failure;
    const QVariantMap constraints = offer->options.rtcOfferConstraints.value_or(QVariantMap());
    if (offer->withOffer) {
        // Raised just while the description is being made. The catch block below keeps the error
        // as text, so the flag is lowered after a failure too.
        m_makingOffer = true;
        try {
            local = co_await _createLocalDescription(SdpType::offer, constraints);
        } catch (const std::exception &error) {
            failure = error.what();
            if (failure.empty())
                failure = "offer not created";
        }
        m_makingOffer = false;
        // The call may have ended during the wait. The offer is then dropped silently, with no
        // event on its handlers.
        if (isEnded())
            co_return;
        if (failure.empty()) {
            body = _mangleOffer(local.sdp);
            logger().debug("emit \"sdp\"");
            emit(EventSdp());
        }
    }
    // Tested after the wait, since the dialog may have gone while the description was being made.
    if (failure.empty() && !_dialog)
        failure = "no dialog to send in";
    if (failure.empty()) {
        // A set for the request alone, apart from the caller's: it receives raw SIP outcomes,
        // which the session turns into EventSucceeded or EventCallFailed. The handlers hold the
        // session weakly, so a pending request does not keep it alive.
        const auto handlers = std::make_shared<EventManager>();
        std::weak_ptr<RTCSession> weak = self;
        whileSetLives<EventOnSuccessResponse>(
            *handlers, [weak, offer](const EventOnSuccessResponse &event) {
                if (auto session = weak.lock())
                    session->onInDialogOfferAnswered(offer, event.response);
            });
        whileSetLives<EventOnErrorResponse>(
            *handlers, [weak, offer](const EventOnErrorResponse &event) {
                if (auto session = weak.lock())
                    session->onInDialogOfferRefused(offer, event.response);
            });
        whileSetLives<EventOnDialogError>(*handlers, [weak](const EventOnDialogError &) {
            if (auto session = weak.lock())
                session->onDialogError();
        });
        whileSetLives<EventOnRequestTimeout>(*handlers, [weak](const EventOnRequestTimeout &) {
            if (auto session = weak.lock())
                session->onRequestTimeout();
        });
        whileSetLives<EventOnTransportError>(*handlers, [weak](const EventOnTransportError &) {
            if (auto session = weak.lock())
                session->onTransportError();
        });
        // Once the request is out, the task is done and the handlers take over. An exception from
        // sending ends in the same failure report as an offer that could not be created.
        try {
            _dialog->sendRequest(offer->method, DialogRequestOptions{headers, handlers, body});
            co_return;
        } catch (const std::exception &error) {
            failure = error.what();
        }
    }
    if (invite)
        logger().error(failure);
    // Originator and cause are not filled in here; listeners learn that the offer failed, while
    // the text goes to the log for an INVITE.
    EventCallFailed failed;
    failed.session = self;
    offer->options.eventHandlers->emit(failed);
}

void RTCSession::onInDialogOfferAnswered(const std::shared_ptr<InDialogOffer> &offer,
                                         const std::shared_ptr<IncomingResponse> &response)
{
    if (_status == RtcSessionState::terminated)
        return;
    if (offer->method == SipMethod::INVITE) {
        try {
            // Must come before the succeeded test: a repeated 2xx means the peer has not seen our
            // ACK, so each one is acknowledged. An UPDATE has no ACK. A failure to send is logged,
            // and the answer is still processed.
            sendRequest(SipMethod::ACK);
        } catch (const std::exception &error) {
            logger().error(std::string("ACK not sent: ") + error.what());
        }
    }
    // A repeated 2xx stops here; otherwise its answer would be applied twice and success reported
    // twice.
    if (offer->succeeded)
        return;
    offer->succeeded = true;
    _handleSessionTimersInIncomingResponse(*response);
    // No offer went out, so no answer is expected and the 2xx alone is success.
    if (!offer->withOffer) {
        offer->options.eventHandlers->emit(EventSucceeded(response));
        return;
    }
    // An offer without a usable answer fails even though the status was 2xx. The handlers then
    // undo a hold or unhold.
    if (blank(response->body) || trimmedHeader(*response, "Content-Type") != "application/sdp") {
        EventCallFailed failed;
        failed.session = shared_from_this();
        offer->options.eventHandlers->emit(failed);
        return;
    }
    startSessionTask(applyInDialogAnswer(offer, response));
}

QCoro::Task<void> RTCSession::applyInDialogAnswer(std::shared_ptr<InDialogOffer> offer,
                                                  std::shared_ptr<IncomingResponse> response)
{
    // Both copies must last through the wait: _close resets _connection, and the last outside
    // reference to the session may go meanwhile.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    const std::shared_ptr<MediaSession> connection = _connection;
    const SessionDescription answer{SdpType::answer, *response->body};
    logger().debug("emit \"sdp\"");
    emit(EventSdp());
    std::string failure;
    try {
        co_await connection->setRemoteDescription(answer);
    } catch (const std::exception &error) {
        // An empty string means success further down, so an exception without text gets a
        // substitute.
        failure = error.what();
        if (failure.empty())
            failure = "answer refused";
    }
    // If the call ended during the wait, neither success nor failure is reported.
    if (_status == RtcSessionState::terminated)
        co_return;
    if (failure.empty()) {
        offer->options.eventHandlers->emit(EventSucceeded(response));
        co_return;
    }
    EventCallFailed failed;
    failed.session = self;
    // The offer's handlers hear it first, so a hold is already rolled back when the session-wide
    // event goes out.
    offer->options.eventHandlers->emit(failed);
    logger().error("emit \"peerconnection:setremotedescriptionfailed\" [error:" + failure + "]");
    emit(EventSetRemoteDescriptionFailed());
}

void RTCSession::scheduleGlareRetry(const std::shared_ptr<InDialogOffer> &offer,
                                    std::chrono::milliseconds delay)
{
    // While this timer is active, _isReadyToReOffer refuses other offers, so nothing can slip in
    // ahead of the retry.
    m_glareRetry = setTimeout(
        [weak = weak_from_this(), offer, delay] {
            auto self = weak.lock();
            if (!self || self->isEnded())
                return;
            // The peer's own offer may be in the middle of being answered; ours waits its turn.
            const bool busy = !self->_webRtcIdle || !self->_dialog ||
                              self->_dialog->uac_pending_reply || self->_dialog->uas_pending_reply;
            if (busy) {
                // Waits the same delay again, as often as needed: with 1000 ms the session is
                // looked at once a second until it is free or has ended.
                self->scheduleGlareRetry(offer, delay);
                return;
            }
            // Enters below the three senders, so a video upgrade does not open the camera a second
            // time.
            startSessionTask(self->sendInDialogOffer(offer));
        },
        delay);
}

void RTCSession::onInDialogOfferRefused(const std::shared_ptr<InDialogOffer> &offer,
                                        const std::shared_ptr<IncomingResponse> &response)
{
    if (_status == RtcSessionState::terminated)
        return;
    // Glare: both sides offered at once. Ours goes again once, after the wait of RFC 3261.
    if (response->status_code == 491 && !offer->retried) {
        // Set before the wait, so a second 491 for the same offer falls through to the failure
        // below.
        offer->retried = true;
        // The side that placed the call created the Call-ID, hence the test for an outgoing call.
        const auto delay = glareDelay(m_direction == Direction::outgoing);
        logger().debug("in-dialog offer met glare, sending again in " +
                       std::to_string(delay.count()) + " ms");
        scheduleGlareRetry(offer, delay);
        return;
    }
    // Any other refusal fails only this offer. The session itself is not ended here, and the
    // handlers of hold and unhold restore the earlier state.
    EventCallFailed failed;
    failed.session = shared_from_this();
    offer->options.eventHandlers->emit(failed);
}

} // namespace talvenet
