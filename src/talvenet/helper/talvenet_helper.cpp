/*
 * Runs a user agent on behalf of the application and turns its events into listener callbacks.
 * start copies the caller's record into Settings, builds the agent and wires its events before
 * starting it. New sessions are entered in m_calls by id, and later session events look their Call
 * up there, so registration in the map has to come before any notification. Outgoing calls carry
 * their handlers in the options, whereas incoming ones get them when the session is announced.
 * Notifications loop over a copy of the listener list.
 */
#include "talvenet/helper/talvenet_helper.h"

#include "talvenet/dialog/dialog.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/helper/call_options.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/transports/tcp_socket.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <QVariantList>

#include <algorithm>

namespace talvenet {

namespace {

// Time between a stream event and the STREAM state that listeners hear.
constexpr std::chrono::milliseconds kStreamDelay{100};
// Default for calls built here; a "sessionTimersExpires" entry in the caller's options replaces
// it.
constexpr int kSessionTimersExpires = 120;

std::optional<URI> normalized(const std::optional<std::string> &uri)
{
    // An absent URI stays absent, so start can pass optional settings without testing them first.
    return uri ? normalizeTarget(*uri) : std::nullopt;
}

// The video key is present in both cases, with false for a voice call, so the constraint is stated
// outright and not left to a default.
QVariantMap constraintsFor(bool video)
{
    return QVariantMap{
        {QStringLiteral("mandatory"), QVariantMap{{QStringLiteral("OfferToReceiveAudio"), true},
                                                  {QStringLiteral("OfferToReceiveVideo"), video}}},
        {QStringLiteral("optional"), QVariantList{}}};
}

} // namespace

TalvenetHelper::TalvenetHelper() = default;

TalvenetHelper::~TalvenetHelper() = default;

void TalvenetHelper::addTalvenetHelperListener(TalvenetHelperListener *listener)
{
    // A listener added twice is kept once, so it hears each state once and keeps its first place
    // in the order.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TalvenetHelper::removeTalvenetHelperListener(TalvenetHelperListener *listener)
{
    std::erase(m_listeners, listener);
}

void TalvenetHelper::setMediaSessionFactory(std::shared_ptr<MediaSessionFactory> factory)
{
    // Only stored here; start hands it to the next user agent, and one already running keeps what
    // it has.
    m_mediaFactory = std::move(factory);
}

QCoro::Task<void> TalvenetHelper::start(UaSettings uaSettings)
{
    if (m_ua) {
        logger().warning("UA instance already exist!, stopping UA and creating a one...");
        // Stop before the move, since moving leaves m_ua null. The old agent stays alive in
        // m_stopped until its closing work is over.
        m_ua->stop();
        m_stopped.push_back(std::move(m_ua));
    }
    // User agents stopped earlier that have said goodbye can go now.
    std::erase_if(m_stopped, [](const std::unique_ptr<UA> &old) {
        // Both conditions must hold: no close timer pending and a transaction count of 0. This
        // sweep runs only in start, so a finished agent stays in the list until the next start.
        return !old->closeTimerPending() && old->transactions().countTransactions() == 0;
    });

    // Kept beyond this call because _options reads the ICE servers and pool size from it for each
    // new call.
    m_uaSettings = uaSettings;
    // Beginning with a fresh Settings discards the sockets and values of an earlier start, so
    // fields not assigned below have their defaults.
    m_settings = Settings();
    const std::optional<URI> uri = normalized(uaSettings.uri);
    // An absent transport type equals neither value, so no socket is added and the check below
    // throws.
    if (uaSettings.transportType == TransportType::TCP) {
        // Plain TCP goes to the SIP port of the account's own domain.
        m_settings.sockets.push_back(
            std::make_unique<TalvenetTcpSocket>(uri ? uri->host() : std::string(), "5060"));
    } else if (uaSettings.transportType == TransportType::WS) {
        m_settings.sockets.push_back(std::make_unique<TalvenetWebSocket>(
            uaSettings.webSocketUrl.value_or(UaSettings::kDefaultWebSocketUrl),
            uaSettings.webSocketSettings));
    }
    // Thrown inside a coroutine, so the caller receives it through the returned task. By then an
    // earlier user agent has already been stopped and moved away, and m_ua is null.
    if (!uaSettings.transportType)
        throw TypeError("Missing parameter: transportType");
    m_settings.transport_type = uaSettings.transportType;
    m_settings.uri = uri;
    m_settings.realm.reset();
    m_settings.ha1.reset();
    m_settings.password = uaSettings.password;
    m_settings.display_name = uaSettings.displayName;
    m_settings.authorization_user = uaSettings.authorizationUser;
    m_settings.user_agent = uaSettings.userAgent.value_or("talvenet v0.5.3");
    if (uaSettings.register_)
        m_settings.register_ = uaSettings.register_;
    // Given in seconds; when absent, the default from Settings stays in force.
    if (uaSettings.register_expires)
        m_settings.register_expires = std::chrono::seconds(*uaSettings.register_expires);
    m_settings.register_extra_headers = uaSettings.registerParams.extraHeaders;
    m_settings.register_extra_contact_uri_params = uaSettings.registerParams.extraContactUriParams;
    m_settings.dtmf_mode = uaSettings.dtmfMode;
    m_settings.session_timers = uaSettings.sessionTimers;
    m_settings.ice_gathering_timeout = std::chrono::milliseconds(500);
    m_settings.session_timers_refresh_method = uaSettings.sessionTimersRefreshMethodEnum();
    m_settings.instance_id = uaSettings.instanceId;
    m_settings.registrar_server.reset();
    m_settings.contact_uri = normalized(uaSettings.contact_uri);
    m_settings.connection_recovery_max_interval = std::chrono::seconds(30);
    m_settings.connection_recovery_min_interval = std::chrono::seconds(2);
    m_settings.log_call_statistics = false;

    // Exceptions from here on are logged and don't reach the caller, unlike those raised above. If
    // the constructor throws, m_ua stays null, so registered() returns false and call() refuses.
    try {
        m_ua = std::make_unique<UA>(m_settings);
        if (m_mediaFactory)
            m_ua->setMediaSessionFactory(m_mediaFactory);
        // The handlers must be in place before start(), otherwise events raised while starting
        // would find nobody listening.
        wireUserAgent();
        m_ua->start();
    } catch (const std::exception &error) {
        logger().error(error.what(), std::current_exception());
    }
    // Nothing in the body awaits; co_return is what makes this function a coroutine and completes
    // its task.
    co_return;
}

QCoro::Task<void> TalvenetHelper::stop()
{
    if (!m_ua) {
        logger().warning("ERROR: stop called but not started, call start first.");
        co_return;
    }
    // The agent stays in m_ua after stopping, so ua() still returns it. A later start moves it to
    // m_stopped.
    m_ua->stop();
    co_return;
}

void TalvenetHelper::register_()
{
    if (m_ua)
        m_ua->register_();
}

bool TalvenetHelper::registered() const
{
    return m_ua && m_ua->isRegistered();
}

bool TalvenetHelper::setUAParam(std::string_view parameter, const std::string &value)
{
    // Without a user agent this returns false and the value is not remembered for a later start.
    return m_ua && m_ua->set(parameter, value);
}

QCoro::Task<bool> TalvenetHelper::call(std::string target, bool voiceOnly,
                                       std::optional<QVariantMap> customOptions)
{
    // Checks the transport connection and not the registration, so a connected but unregistered
    // agent passes.
    if (!m_ua || !m_ua->isConnected()) {
        logger().error("Not connected, you will need to register.");
        co_return false;
    }
    // Defaults first, the caller's entries second, so the caller wins: with
    // {"sessionTimersExpires": 300} the call uses 300 instead of 120.
    RTCSessionOptions options = _options(voiceOnly);
    if (customOptions)
        mergeCallOptions(options, *customOptions);
    // True means only that the call was handed to the user agent. Its progress or failure arrives
    // later through the session handlers.
    m_ua->call(target, options);
    co_return true;
}

RTCSessionOptions TalvenetHelper::buildCallOptions(bool voiceOnly)
{
    return _options(voiceOnly);
}

// Builds a complete, independent set of options on each call, including a new handler object, so a
// caller may change the result without affecting other calls.
RTCSessionOptions TalvenetHelper::_options(bool voiceOnly)
{
    RTCSessionOptions options;
    options.eventHandlers = sessionHandlers();
    QVariantList iceServers;
    QVariant poolSize;
    // Before the first start there are no settings. The ICE server list and pool size then go in
    // as invalid QVariants, which differ from an empty list and a zero.
    if (m_uaSettings) {
        for (const auto &server : m_uaSettings->iceServers) {
            QVariantMap entry;
            for (const auto &[key, value] : server)
                entry.insert(QString::fromStdString(key), QString::fromStdString(value));
            iceServers.append(entry);
        }
        poolSize = m_uaSettings->iceCandidatePoolSize;
    }
    options.pcConfig = QVariantMap{
        {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
        {QStringLiteral("iceTransportPolicy"), QStringLiteral("all")},
        {QStringLiteral("iceServers"), m_uaSettings ? QVariant(iceServers) : QVariant()},
        {QStringLiteral("tcpCandidatePolicy"), QStringLiteral("enabled")},
        {QStringLiteral("iceCandidatePoolSize"), poolSize}};
    // Takes one of two shapes: plain false for a voice call, or a constraint map when video is
    // wanted.
    QVariant video = false;
    if (!voiceOnly)
        video = QVariantMap{{QStringLiteral("mandatory"),
                             QVariantMap{{QStringLiteral("minWidth"), QStringLiteral("640")},
                                         {QStringLiteral("minHeight"), QStringLiteral("480")},
                                         {QStringLiteral("minFrameRate"), QStringLiteral("30")}}},
                            {QStringLiteral("facingMode"), QStringLiteral("user")},
                            {QStringLiteral("optional"), QVariantList{}}};
    options.mediaConstraints =
        QVariantMap{{QStringLiteral("audio"), true}, {QStringLiteral("video"), video}};
    options.rtcOfferConstraints = constraintsFor(!voiceOnly);
    options.rtcAnswerConstraints = constraintsFor(!voiceOnly);
    options.rtcConstraints =
        QVariantMap{{QStringLiteral("mandatory"), QVariantMap{}},
                    {QStringLiteral("optional"),
                     QVariantList{QVariantMap{{QStringLiteral("DtlsSrtpKeyAgreement"), true}}}}};
    options.sessionTimersExpires = kSessionTimersExpires;
    return options;
}

// The handlers of every call, in the order the listeners hear the states.
std::shared_ptr<EventManager> TalvenetHelper::sessionHandlers()
{
    auto handlers = std::make_shared<EventManager>();
    // The handlers are attached through the helper's own listener member and capture this, so they
    // depend on the helper, not on the Call they report about.
    const Listener &l = m_sessionListener;
    handlers->on<EventCallConnecting>(l, [this](const EventCallConnecting &e) {
        logger().debug("call connecting");
        notifyCall(e.session, {CallStateEnum::CONNECTING, std::nullopt});
    });
    handlers->on<EventCallProgress>(l, [this](const EventCallProgress &e) {
        logger().debug("call is in progress");
        notifyCall(e.session, {CallStateEnum::PROGRESS, e.cause});
    });
    handlers->on<EventCallFailed>(l, [this](const EventCallFailed &e) {
        logger().debug("call failed with cause: " + e.cause.toString());
        // Notify first, remove second: notifyCall finds the Call in m_calls, so the reverse order
        // would log "not found" and listeners would miss the final state. Code holding the shared
        // Call can go on using it after removal.
        notifyCall(e.session, {CallStateEnum::FAILED, e.cause});
        if (e.session && e.session->id())
            m_calls.remove(*e.session->id());
    });
    handlers->on<EventCallEnded>(l, [this](const EventCallEnded &e) {
        logger().debug("call ended with cause: " + e.cause.toString());
        // Same order as for a failed call. Once the entry is gone, further events with this id are
        // logged as not found and not reported.
        notifyCall(e.session, {CallStateEnum::ENDED, e.cause});
        if (e.session && e.session->id())
            m_calls.remove(*e.session->id());
    });
    handlers->on<EventCallAccepted>(l, [this](const EventCallAccepted &e) {
        logger().debug("call accepted");
        notifyCall(e.session, {CallStateEnum::ACCEPTED, std::nullopt});
    });
    handlers->on<EventCallConfirmed>(l, [this](const EventCallConfirmed &e) {
        logger().debug("call confirmed");
        notifyCall(e.session, {CallStateEnum::CONFIRMED, std::nullopt});
    });
    handlers->on<EventCallHold>(l, [this](const EventCallHold &e) {
        logger().debug("call hold");
        notifyCall(e.session, {CallStateEnum::HOLD, std::nullopt});
    });
    handlers->on<EventCallUnhold>(l, [this](const EventCallUnhold &e) {
        logger().debug("call unhold");
        notifyCall(e.session, {CallStateEnum::UNHOLD, std::nullopt});
    });
    handlers->on<EventCallMuted>(l, [this](const EventCallMuted &e) {
        logger().debug("call muted");
        notifyCall(e.session, {CallStateEnum::MUTED, std::nullopt});
    });
    handlers->on<EventCallUnmuted>(l, [this](const EventCallUnmuted &e) {
        logger().debug("call unmuted");
        notifyCall(e.session, {CallStateEnum::UNMUTED, std::nullopt});
    });
    handlers->on<EventStream>(l, [this](const EventStream &e) {
        // Copied out of the event because the timer callback below runs after the event is gone.
        const std::shared_ptr<RTCSession> session = e.session;
        // Only remote streams are collected, since hangup gets the local one from the session.
        // This happens at once, so a hangup during the delay still stops the stream.
        if (e.originator == Originator::remote && session && session->id())
            if (const std::shared_ptr<Call> *call = m_calls.find(*session->id()))
                (*call)->addRemoteStream(e.stream);
        // Drops timers that have fired, so the list doesn't grow with each stream event.
        std::erase_if(m_streamDelays, [](const Timer &timer) { return !timer.isActive(); });
        m_streamDelays.push_back(setTimeout(
            [this, session] {
                // If the call ended within the 100 ms, its entry has left m_calls; notifyCall then
                // logs an error and listeners hear no STREAM after ENDED.
                notifyCall(session, {CallStateEnum::STREAM, std::nullopt});
            },
            kStreamDelay));
    });
    handlers->on<EventReInvite>(l, [this](const EventReInvite &e) {
        logger().debug("Reinvite received in helper, notifying listeners");
        // Listeners get the event itself, without a lookup in m_calls, and the Call's state stays
        // as it was.
        for (TalvenetHelperListener *listener : listenersSnapshot())
            listener->onNewReinvite(e);
    });
    handlers->on<EventCallRefer>(l, [this](const EventCallRefer &e) { onRefer(e); });
    return handlers;
}

void TalvenetHelper::onRefer(const EventCallRefer &event)
{
    logger().debug("Refer received, Transfer current call to => " +
                   (event.aor ? event.aor->toString() : std::string()));
    // Reported before the decision below, so listeners hear REFER even when the transfer is then
    // declined.
    notifyCall(event.session, {CallStateEnum::REFER, std::nullopt});
    // A peer may only send us to the PBX's own domain: any other target could make this
    // phone dial anywhere on a peer's word.
    const std::optional<URI> own = m_ua ? m_ua->configuration().uri : std::nullopt;
    if (!event.aor || !own || event.aor->host() != own->host()) {
        logger().warning("Refer to a target outside the domain declined");
        if (event.decline)
            event.decline();
        return;
    }
    // The transferred call is placed with voice-only options, whatever media the current call
    // uses.
    if (event.accept)
        event.accept([](RTCSession &) { logger().debug("session initialized."); }, _options(true));
}

void TalvenetHelper::wireUserAgent()
{
    // Needs m_ua to be set, which start ensures by creating the agent just before.
    UA &ua = *m_ua;
    const Listener &l = m_uaListener;
    ua.on<EventSocketConnecting>(l, [this](const EventSocketConnecting &e) {
        logger().debug("connecting => " + e.toString());
        notifyTransport(TransportStateEnum::CONNECTING);
    });
    ua.on<EventSocketConnected>(l, [this](const EventSocketConnected &e) {
        logger().debug("connected => " + e.toString());
        notifyTransport(TransportStateEnum::CONNECTED);
    });
    ua.on<EventSocketDisconnected>(l, [this](const EventSocketDisconnected &e) {
        logger().debug("disconnected => " + e.cause.toString());
        notifyTransport(TransportStateEnum::DISCONNECTED);
    });
    ua.on<EventRegistered>(l, [this](const EventRegistered &e) {
        logger().debug("registered => " + e.cause.toString());
        // Registration results go through a setter that also stores them, while the transport
        // events above are only passed on.
        setRegistration(RegistrationStateEnum::REGISTERED);
    });
    ua.on<EventUnregister>(l, [this](const EventUnregister &e) {
        logger().debug("unregistered => " + e.cause.toString());
        setRegistration(RegistrationStateEnum::UNREGISTERED);
    });
    ua.on<EventRegistrationFailed>(l, [this](const EventRegistrationFailed &e) {
        logger().debug("registrationFailed => " + e.cause.toString());
        setRegistration(RegistrationStateEnum::REGISTRATION_FAILED);
    });
    ua.on<EventNewRTCSession>(l, [this](const EventNewRTCSession &e) {
        logger().debug("newRTCSession => " + e.toString());
        onNewSession(e.session);
    });
    ua.on<EventNewMessage>(l, [this](const EventNewMessage &e) {
        logger().debug("newMessage => " + e.toString());
        onNewMessage(e.request, e.message);
    });
}

void TalvenetHelper::onNewSession(const std::shared_ptr<RTCSession> &session)
{
    // An outgoing session already got its handlers through the options given to call; adding them
    // here too would report its states twice. The temporary options live until the end of the
    // statement, so dereferencing their handlers is valid.
    if (session->direction() == Direction::incoming)
        session->addAllEventHandlers(*buildCallOptions().eventHandlers);
    const std::string id = session->id().value_or(std::string());
    // The entry must exist before the notification below, which looks it up. Both sides replace a
    // missing id with an empty string, so they agree on the key.
    m_calls.set(id, std::make_shared<Call>(id, session));
    notifyCall(session, {CallStateEnum::CALL_INITIATION, std::nullopt});
    // A call taking an established call's place continues a conversation already accepted here:
    // answered at once with voice, as a transferred call is placed, unless a listener has
    // answered or declined it meanwhile.
    if (session->replacedSession() && session->status() == RtcSessionState::waitingForAnswer)
        startSessionTask(session->answer(_options(true)));
}

void TalvenetHelper::onNewMessage(const std::shared_ptr<IncomingRequest> &request, Message *message)
{
    // Messages sent from this side raise the same event and are dropped here, so listeners hear
    // received ones only.
    if (!message || message->direction != Direction::incoming)
        return;
    SIPMessageRequest received{request, message, nullptr};
    // Only a MESSAGE of a call's confirmed dialog (Call-ID and both tags) is tied to that call.
    if (request && request->call_id && request->from_tag && request->to_tag && m_ua) {
        Dialog *dialog = m_ua->findDialog(*request->call_id, *request->from_tag, *request->to_tag);
        // The sender's From tag has to be the dialog's remote tag, meaning the message comes from
        // the peer's side of the dialog. An unconfirmed dialog is not tied to the message either.
        if (dialog && dialog->state == DialogState::CONFIRMED &&
            dialog->id.remote_tag == *request->from_tag)
            if (auto *session = dynamic_cast<RTCSession *>(dialog->owner))
                received.session = session->shared_from_this();
    }
    for (TalvenetHelperListener *listener : listenersSnapshot())
        listener->onNewMessage(received);
}

void TalvenetHelper::notifyCall(const std::shared_ptr<RTCSession> &session, CallState state)
{
    // A null session is looked up under the empty id, so it normally ends in the logged error and
    // not in a null dereference.
    const std::string id = session ? session->id().value_or(std::string()) : std::string();
    const std::shared_ptr<Call> *found = m_calls.find(id);
    if (!found) {
        logger().error("Call " + id + " not found!");
        return;
    }
    // An own reference, because a listener may hang up in its callback and thereby remove the
    // entry that found points to.
    const std::shared_ptr<Call> call = *found;
    // Set before the loop so that listeners reading call->state see the new value. A callback that
    // triggers another state changes it again, so later listeners should rely on the state
    // argument for the one being reported.
    call->state = state.state;
    // The loop runs over a copy, so listeners may add or remove themselves during a callback. One
    // removed in mid-round is still called in that round and must stay alive until it ends.
    for (TalvenetHelperListener *listener : listenersSnapshot())
        listener->callStateChanged(call, state);
}

void TalvenetHelper::setRegistration(RegistrationStateEnum state)
{
    // Stored before the callbacks, so registerState() already agrees with what a listener is being
    // told.
    m_registerState.state = state;
    for (TalvenetHelperListener *listener : listenersSnapshot())
        listener->registrationStateChanged(m_registerState);
}

void TalvenetHelper::notifyTransport(TransportStateEnum state)
{
    // The state is passed on without being stored; a listener added later learns nothing about it
    // until the next change.
    for (TalvenetHelperListener *listener : listenersSnapshot())
        listener->transportStateChanged(TransportState{state});
}

} // namespace talvenet
