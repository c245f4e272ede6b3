/*
 * Runs the media side of a call and the events that tell the application about it.
 * _createRTCConnection() wires the engine's reports to the session: ICE states lead to a restart
 * or to a delayed end of the call, and candidates decide when a local description is ready.
 * _createLocalDescription() starts a wait that gatheringReady() finishes, the two sharing
 * m_gatheringWait and _iceGatheringState. Mute and hold flags are combined in one place before
 * they reach the local stream. Since timers and engine callbacks can fire after the call is over,
 * they hold the session weakly and the steps behind them check its state again.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/gathering_wait.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <QCoroSignal>
#include <QVariantList>

namespace talvenet {

namespace {

// However slowly the engine gathers, a description goes out after this long with what it has.
constexpr std::chrono::milliseconds kGatheringCap{3000};
// How long a disconnected media path may take to recover by itself before onIceDisconnectTimer()
// tries a restart.
constexpr std::chrono::seconds kIceDisconnectWait{20};
// How long a call whose media stopped waits for the peer's BYE before it ends as a failure: a
// peer that hangs up stops its media as it sends the BYE, and the BYE takes the longer way.
constexpr std::chrono::seconds kMediaLostGrace{2};

// The switch has no default, so compilers that warn about unhandled enumerators can point at a
// state added later; the return after it serves values outside the enumeration.
const char *nameOf(RtcSessionState state)
{
    switch (state) {
    case RtcSessionState::none:
        return "none";
    case RtcSessionState::inviteSent:
        return "inviteSent";
    case RtcSessionState::provisionalResponse:
        return "provisionalResponse";
    case RtcSessionState::inviteReceived:
        return "inviteReceived";
    case RtcSessionState::waitingForAnswer:
        return "waitingForAnswer";
    case RtcSessionState::answered:
        return "answered";
    case RtcSessionState::waitingForAck:
        return "waitingForAck";
    case RtcSessionState::canceled:
        return "canceled";
    case RtcSessionState::terminated:
        return "terminated";
    case RtcSessionState::confirmed:
        return "confirmed";
    }
    return "none";
}

// E must be default-constructible and have a session member; callers fill in the fields that only
// their event has.
template<typename E>
E callEvent(const std::shared_ptr<RTCSession> &session)
{
    E event;
    event.session = session;
    return event;
}

// Both keys are present even though they are empty; _iceRestart() and _createLocalDescription()
// start from this when no constraints were given.
QVariantMap emptyConstraints()
{
    return QVariantMap{{QStringLiteral("mandatory"), QVariantMap{}},
                       {QStringLiteral("optional"), QVariantList{}}};
}

} // namespace

QVariantMap defaultPcConfig()
{
    return QVariantMap{{QStringLiteral("iceServers"), QVariantList{}}};
}

std::string stateName(RtcSessionState state)
{
    return nameOf(state);
}

std::string toString(RtcSessionState state)
{
    return std::string("RtcSessionState.") + nameOf(state);
}

std::string toString(SdpType type)
{
    return type == SdpType::offer ? "SdpType.offer" : "SdpType.answer";
}

// The user agent is read at once, so it must not be null here, although _ua becomes null later in
// detachFromUserAgent(). The handler captures a plain this, which is enough because the session
// itself stores it.
RTCSession::RTCSession(UA *ua)
    : _ua(ua)
{
    _sessionTimers.enabled = ua->configuration().session_timers;
    _sessionTimers.refreshMethod = ua->configuration().session_timers_refresh_method;
    m_requestHandler = [this](const std::shared_ptr<IncomingRequest> &request) {
        _receiveRequest(request);
    };
    logger().debug("new");
}

// A session detached earlier has already moved its connection out, so it is not closed a second
// time here.
RTCSession::~RTCSession()
{
    if (_connection)
        _connection->close();
}

UserAgentInterface *RTCSession::ua() const
{
    return _ua;
}

// Calls a copy: assigning m_requestHandler from inside the running handler would otherwise destroy
// the function object, captures included, while its code still executes.
void RTCSession::receiveRequest(const std::shared_ptr<IncomingRequest> &request)
{
    // The handler may be swapped while it runs.
    const auto handler = m_requestHandler;
    handler(request);
}

void RTCSession::detachFromUserAgent()
{
    // Ended and detached before the media closes: its report of the closed connection must not
    // start a hang-up through a user agent that is going away.
    _status = RtcSessionState::terminated;
    _ua = nullptr;
    m_gatheringWait.reset();
    // The pointer is moved out before close(), so a callback that comes in during the call finds
    // _connection empty as well as the status terminated.
    if (const std::shared_ptr<MediaSession> connection = std::move(_connection))
        connection->close();
    // Only a stream this session opened itself is stopped; one passed in through the options
    // belongs to the caller and is merely let go.
    if (_ownsLocalStream && _localMediaStream)
        _localMediaStream->stop();
    _localMediaStream.reset();
    _timers = SIPTimers();
    _iceDisconnectTimer.cancel();
    m_mediaLostGrace.cancel();
    _sessionTimers.timer.cancel();
    m_inviteTransactionWatch = Listener();
    // A deferred BYE or a pending CANCEL is owed no more.
    m_requestHandler = [](const std::shared_ptr<IncomingRequest> &) {};
    _dialog.reset();
    m_dialogAwaitingAck.reset();
    _earlyDialogs.clear();
}

// --- event steps -------------------------------------------------------------------------------

void RTCSession::_connecting()
{
    logger().debug("session connecting");
    logger().debug("emit \"connecting\"");
    emit(callEvent<EventCallConnecting>(shared_from_this()));
}

void RTCSession::_progress(Originator originator, std::shared_ptr<IncomingResponse> response,
                           std::optional<int> statusCode)
{
    logger().debug("session progress");
    logger().debug("emit \"progress\"");
    auto event = callEvent<EventCallProgress>(shared_from_this());
    event.originator = originator;
    event.response = std::move(response);
    event.cause = ErrorCause{statusCode, std::nullopt, std::nullopt};
    emit(event);
}

void RTCSession::_accepted(std::shared_ptr<IncomingResponse> response)
{
    logger().debug("session accepted");
    logger().debug("emit \"accepted\"");
    auto event = callEvent<EventCallAccepted>(shared_from_this());
    event.response = std::move(response);
    emit(event);
}

// The flag is set before the event goes out, so a listener that asks isEstablished() already gets
// true. The replaced call is ended only after that, and only if it still exists and has not ended
// by itself.
void RTCSession::_confirmed()
{
    logger().debug("session confirmed");
    _isConfirmed = true;
    logger().debug("emit \"confirmed\"");
    emit(callEvent<EventCallConfirmed>(shared_from_this()));
    // The call this one replaces ends now that the new one carries the conversation.
    if (const std::shared_ptr<RTCSession> replaced = m_replaced.lock();
        replaced && !replaced->isEnded())
        replaced->terminate();
}

void RTCSession::_newRTCSession()
{
    logger().debug("newRTCSession()");
    _ua->newRTCSession(shared_from_this());
}

void RTCSession::emitStream(Originator originator, std::shared_ptr<MediaStream> stream)
{
    auto event = callEvent<EventStream>(shared_from_this());
    event.originator = originator;
    event.stream = std::move(stream);
    emit(event);
}

// --- peer connection -------------------------------------------------------------------------

void RTCSession::_createRTCConnection(const QVariantMap &pcConfig,
                                      const QVariantMap &rtcConstraints)
{
    // Must run before anything that uses _connection, and needs a user agent that is still
    // attached. Without a media engine it throws before _connection is touched. The handlers are
    // installed before the event hands the connection to listeners.
    MediaSessionFactory *factory = _ua->mediaSessionFactory();
    if (!factory)
        throw NotReadyError("no media engine installed");
    _connection = factory->create(pcConfig, rtcConstraints);

    const QString semantics =
        pcConfig.value(QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")).toString();
    // Absent semantics count as unified-plan. With any other value than these two no remoteStream
    // handler is set, and so no event announces the peer's stream.
    const bool reportsStreams =
        semantics == QLatin1String("unified-plan") || semantics == QLatin1String("plan-b");
    // A strong pointer in the handlers would keep the session alive for as long as the connection
    // holds them, while the session in turn owns the connection.
    std::weak_ptr<RTCSession> weak = weak_from_this();
    MediaSession::Handlers handlers;
    handlers.iceConnectionStateChanged = [weak](IceConnectionState state) {
        if (auto self = weak.lock())
            self->onIceConnectionState(state);
    };
    handlers.iceGatheringStateChanged = [weak](IceGatheringState state) {
        auto self = weak.lock();
        // State changes count only while a description is waiting for candidates; outside such a
        // wait _iceGatheringState keeps its last value, which _createLocalDescription() reads the
        // next time.
        if (!self || !self->m_gatheringWait)
            return;
        self->_iceGatheringState = state;
        if (state == IceGatheringState::complete)
            self->gatheringReady();
    };
    handlers.iceCandidate = [weak](const std::string &) {
        auto self = weak.lock();
        if (!self)
            return;
        self->emit(EventIceCandidate());
        const std::shared_ptr<GatheringWait> wait = self->m_gatheringWait;
        // Every candidate is counted, but only the first starts the short timer. With a timeout of
        // 500 ms and candidates at 40 ms and 300 ms, the description is due at about 540 ms, not
        // 800 ms.
        if (!wait || wait->candidates++ > 0)
            return;
        // The user agent may be gone by now, hence the fixed fallback of 500 ms.
        wait->afterFirstCandidate = setTimeout(
            [weak] {
                if (auto session = weak.lock())
                    session->gatheringReady();
            },
            self->_ua ? self->_ua->configuration().ice_gathering_timeout
                      : std::chrono::milliseconds(500));
    };
    if (reportsStreams) {
        handlers.remoteStream = [weak](std::shared_ptr<MediaStream> stream) {
            if (auto self = weak.lock())
                self->emitStream(Originator::remote, std::move(stream));
        };
    }
    _connection->setHandlers(std::move(handlers));

    logger().debug("emit \"peerconnection\"");
    emit(EventPeerConnection(_connection));
}

// Reports for a canceled or terminated session do nothing except stop the disconnect timer, since
// closing the connection can itself cause such reports.
void RTCSession::onIceConnectionState(IceConnectionState state)
{
    if (isEnded()) {
        logger().debug("ICE State change ignored, SIP session already terminated/canceled.");
        _iceDisconnectTimer.cancel();
        return;
    }
    switch (state) {
    case IceConnectionState::failed:
        logger().error("ICE Connection State Failed.");
        _iceDisconnectTimer.cancel();
        endUnlessByeFollows("RTP Timeout", 408, "ICE Connection Failed");
        break;
    case IceConnectionState::disconnected:
        logger().warning("ICE Connection State Disconnected.");
        // Repeated reports must not push the deadline back, and during a restart a disconnected
        // path is no reason to begin another one.
        if (_iceDisconnectTimer.isActive() || _iceRestarting) {
            logger().debug(
                "ICE disconnect timer not started (already running or attempting restart).");
            break;
        }
        logger().info("Starting ICE disconnect timer...");
        _iceDisconnectTimer = setTimeout(
            [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->onIceDisconnectTimer();
            },
            kIceDisconnectWait);
        break;
    case IceConnectionState::connected:
    case IceConnectionState::completed:
        // Media that comes back within the grace saves the call: the pending termination is
        // dropped, and a restart under way counts as done.
        m_mediaLostGrace.cancel();
        if (_iceDisconnectTimer.isActive() || _iceRestarting) {
            logger().info(
                "ICE Connection State Connected/Completed. Canceling timer/resetting flag.");
            _iceDisconnectTimer.cancel();
            _iceRestarting = false;
        } else {
            logger().info("ICE Connection State Connected/Completed.");
        }
        break;
    case IceConnectionState::closed:
        logger().info("ICE Connection State Closed.");
        _iceDisconnectTimer.cancel();
        if (!isEnded()) {
            logger().warning("ICE closed but SIP session state was not terminal. Terminating SIP "
                             "session unless a BYE follows.");
            endUnlessByeFollows("WebRTC Error", 487, "ICE Connection Closed");
        }
        break;
    case IceConnectionState::checking:
        logger().debug("ICE Connection State Checking...");
        break;
    case IceConnectionState::newState:
        logger().debug("ICE Connection State New.");
        break;
    }
}

// The first cause wins: if the connection fails and closes one second later, the call still ends
// with 408 and "RTP Timeout", two seconds after the failure. The timer keeps the bare cause and
// phrase pointers, so callers must pass string literals or other text that outlives the grace.
void RTCSession::endUnlessByeFollows(const char *cause, int code, const char *phrase)
{
    if (m_mediaLostGrace.isActive())
        return;
    // A BYE within the grace ends the call as the hang-up it is; closing cancels this.
    m_mediaLostGrace = setTimeout(
        [weak = weak_from_this(), cause, code, phrase] {
            const std::shared_ptr<RTCSession> self = weak.lock();
            if (!self || self->isEnded())
                return;
            TerminateOptions options;
            options.cause = cause;
            options.status_code = code;
            options.reason_phrase = phrase;
            // terminate() throws on a state or status code it refuses; caught here, the exception
            // does not escape into the event loop that runs the timer.
            try {
                self->terminate(std::move(options));
            } catch (const std::exception &error) {
                logger().error(std::string("terminate() after the media stopped failed: ") +
                               error.what());
            }
        },
        kMediaLostGrace);
}

void RTCSession::onIceDisconnectTimer()
{
    logger().warning("ICE disconnect timer fired!");
    // Twenty seconds have passed since the timer was set, so everything is checked anew: a path
    // that recovered, a connection that is gone or a call that has ended needs no restart.
    if (!_connection || _connection->iceConnectionState() != IceConnectionState::disconnected ||
        isEnded() || _iceRestarting) {
        logger().info("ICE restart aborted (state changed during timer).");
    } else {
        logger().info("Attempting ICE restart after timeout...");
        // Set before the re-offer, so that a disconnected report arriving meanwhile does not start
        // the timer again.
        _iceRestarting = true;
        _iceRestart();
    }
    _iceDisconnectTimer = Timer();
}

void RTCSession::_iceRestart()
{
    QVariantMap constraints = _rtcOfferConstraints.value_or(emptyConstraints());
    // toMap() returns a copy, so the changed inner map has to be put back. Empty constraints
    // become mandatory {IceRestart: true} with an empty optional list, and mandatory entries that
    // were already there are kept.
    QVariantMap mandatory = constraints.value(QStringLiteral("mandatory")).toMap();
    mandatory.insert(QStringLiteral("IceRestart"), true);
    constraints.insert(QStringLiteral("mandatory"), mandatory);
    // Later offers carry it too.
    _rtcOfferConstraints = constraints;
    // The engine keeps its ICE credentials, so this is a plain re-offer over the paths it
    // still finds; the media asked for keeps it off the video-upgrade path.
    ReOfferOptions options;
    options.rtcOfferConstraints = constraints;
    options.mediaConstraints =
        QVariantMap{{QStringLiteral("audio"), true}, {QStringLiteral("video"), false}};
    if (!renegotiate(std::move(options)))
        logger().warning("ICE restart not sent: no offer can go out now");
}

// --- local descriptions ----------------------------------------------------------------------

QCoro::Task<SessionDescription> RTCSession::_createLocalDescription(SdpType type,
                                                                    QVariantMap constraints)
{
    // The coroutine can be suspended while others let go of the session or detach it. These two
    // copies keep the session and its connection alive until it finishes, even if _connection has
    // been cleared.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    const std::shared_ptr<MediaSession> connection = _connection;
    logger().debug("createLocalDescription()");
    if (!connection)
        throw InvalidStateError("terminated");
    if (!_iceGatheringState)
        _iceGatheringState = IceGatheringState::newState;
    if (constraints.isEmpty())
        constraints = emptyConstraints();
    // Description modifiers are code, not options the engine could read.
    constraints.remove(QStringLiteral("offerModifiers"));

    _webRtcIdle = false;
    SessionDescription description;
    try {
        // One co_await per statement: GCC 12 frees temporaries twice around a conditional one.
        if (type == SdpType::offer)
            description = co_await connection->createOffer(constraints);
        else
            description = co_await connection->createAnswer(constraints);
    } catch (const std::exception &error) {
        // The event for the failed step goes out first, then the engine is marked idle again and
        // the caller gets the same exception.
        if (type == SdpType::offer) {
            logger().error(std::string("emit \"peerconnection:createofferfailed\" [error:") +
                           error.what() + "]");
            emit(EventCreateOfferFailed());
        } else {
            logger().error(std::string("emit \"peerconnection:createanswerfailed\" [error:") +
                           error.what() + "]");
            emit(EventCreateAnswerFialed());
        }
        _webRtcIdle = true;
        throw;
    }

    // The wait has to be in place before setLocalDescription(), because gathering can report while
    // that call is suspended, and the handlers ignore states and do not count candidates without
    // it.
    auto wait = std::make_shared<GatheringWait>();
    m_gatheringWait = wait;
    try {
        co_await connection->setLocalDescription(description);
    } catch (const std::exception &error) {
        // Another wait may have taken the place of this one during the suspension, and that one
        // must stay.
        if (m_gatheringWait == wait)
            m_gatheringWait.reset();
        _webRtcIdle = true;
        logger().error(std::string("emit \"peerconnection:setlocaldescriptionfailed\" [error:") +
                       error.what() + "]");
        emit(EventSetLocalDescriptionFailed());
        throw;
    }
    // The call may have ended during either suspension, and its description must then not be sent.
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    // Gathering that was complete before this description, as in a later offer that needs no new
    // candidates, might bring no further report. The result is then taken at once instead of
    // waiting for the cap.
    if (_iceGatheringState == IceGatheringState::complete && !wait->done()) {
        if (m_gatheringWait == wait)
            m_gatheringWait.reset();
        _webRtcIdle = true;
        logger().debug("emit \"sdp\"");
        emit(EventSdp());
        wait->succeed(connection->localDescription().value_or(description));
    }
    // gatheringReady() may already have run while setLocalDescription() was suspended. Without
    // this check the code would wait for a signal that has already been emitted and never resume.
    if (!wait->done()) {
        wait->cap = setTimeout(
            [weak = weak_from_this()] {
                if (auto session = weak.lock())
                    session->gatheringReady();
            },
            kGatheringCap);
        co_await qCoro(wait.get(), &GatheringWait::finished);
    }
    co_return wait->take();
}

// Three triggers lead here: the engine reporting completion, the timer after the first candidate
// and the cap. The first to come takes the wait out of m_gatheringWait, so the later ones find
// nothing and return.
void RTCSession::gatheringReady()
{
    const std::shared_ptr<GatheringWait> wait = m_gatheringWait;
    if (!wait || wait->done() || _status == RtcSessionState::terminated)
        return;
    m_gatheringWait.reset();
    // Also set when a timer cut the gathering short. Unless the engine reports another state
    // during the next wait, the next description therefore goes out without waiting.
    _iceGatheringState = IceGatheringState::complete;
    _webRtcIdle = true;
    const std::optional<SessionDescription> local =
        _connection ? _connection->localDescription() : std::nullopt;
    // A description without a single candidate cannot carry media anywhere.
    if (!local || (wait->candidates == 0 && local->sdp.find("a=candidate:") == std::string::npos)) {
        logger().error("ICE gathering ended without a candidate");
        wait->fail(std::make_exception_ptr(NotReadyError("ICE gathering found no candidate")));
        return;
    }
    logger().debug("emit \"sdp\"");
    emit(EventSdp());
    wait->succeed(*local);
}

// A stream from the options is used as it is; otherwise the engine opens one if the constraints
// contain an audio or video key, whatever its value. With neither, the method still returns true
// and the call has no local stream. A capture error is passed out through captureError instead of
// being thrown, and _localMediaStream is then left unchanged.
bool RTCSession::addLocalMedia(const RTCSessionOptions &options,
                               const QVariantMap &mediaConstraints,
                               std::exception_ptr &captureError)
{
    std::shared_ptr<MediaStream> stream = options.mediaStream;
    if (stream) {
        _connection->addLocalStream(stream);
        emitStream(Originator::local, stream);
    } else if (mediaConstraints.contains(QStringLiteral("audio")) ||
               mediaConstraints.contains(QStringLiteral("video"))) {
        _ownsLocalStream = true;
        try {
            stream = _connection->addLocalMedia(mediaConstraints);
        } catch (...) {
            captureError = std::current_exception();
            return false;
        }
        emitStream(Originator::local, stream);
    }
    _localMediaStream = stream;
    return true;
}

// --- local media status ----------------------------------------------------------------------

void RTCSession::_setLocalMediaStatus()
{
    // Hold by either side silences audio and video, while mute affects audio alone: muted without
    // hold gives audio off and video on. Since the result is worked out from all flags each time,
    // lifting one does not undo another.
    const bool audioEnabled = !(_localHold || _remoteHold || _audioMuted);
    const bool videoEnabled = !(_localHold || _remoteHold);
    _toggleMuteAudio(!audioEnabled);
    _toggleMuteVideo(!videoEnabled);
}

void RTCSession::_toggleMuteAudio(bool mute)
{
    if (!_localMediaStream) {
        logger().warning("Went to mute audio but local stream is null");
        return;
    }
    // A stream without audio is only logged and the call still goes through, whereas the video
    // variant returns early.
    if (!_localMediaStream->hasAudio())
        logger().warning("Went to toggle mute audio but local stream has no audio tracks");
    _localMediaStream->setAudioEnabled(!mute);
}

void RTCSession::_toggleMuteVideo(bool mute)
{
    if (!_localMediaStream) {
        logger().warning("Went to mute video but local stream is null");
        return;
    }
    if (!_localMediaStream->hasVideo()) {
        logger().warning("Went to toggle mute video but local stream has no video tracks");
        return;
    }
    _localMediaStream->setVideoEnabled(!mute);
}

// A second call changes nothing and emits no second event.
void RTCSession::mute()
{
    logger().debug("mute()");
    if (_audioMuted)
        return;
    _audioMuted = true;
    _onmute();
}

void RTCSession::unmute()
{
    logger().debug("unmute()");
    if (!_audioMuted)
        return;
    _audioMuted = false;
    // During a local hold only the flag is cleared: audio stays off and no event is emitted. The
    // cleared flag takes effect the next time _setLocalMediaStatus() runs without a hold.
    if (_localHold)
        return;
    _toggleMuteAudio(false);
    _onunmute();
}

void RTCSession::_onmute()
{
    logger().debug("session onmute");
    _setLocalMediaStatus();
    logger().debug("emit \"muted\"");
    auto event = callEvent<EventCallMuted>(shared_from_this());
    event.audio = true;
    event.video = false;
    emit(event);
}

void RTCSession::_onunmute()
{
    logger().debug("session onunmute");
    _setLocalMediaStatus();
    logger().debug("emit \"unmuted\"");
    auto event = callEvent<EventCallUnmuted>(shared_from_this());
    event.audio = true;
    event.video = true;
    emit(event);
}

// --- session timers --------------------------------------------------------------------------

void RTCSession::readSessionTimersExpires(const QVariant &value)
{
    // With timers disabled or a value that is not a decimal number, the earlier default stays as
    // it is.
    if (!_sessionTimers.enabled || !isDecimal(value))
        return;
    const int expires = value.toInt();
    // Values below 60 are replaced, not raised to the limit: 1800 stays 1800 and 60 stays 60, but
    // 59 becomes 90.
    _sessionTimers.defaultExpires = expires >= 60 ? expires : 90;
}

} // namespace talvenet
