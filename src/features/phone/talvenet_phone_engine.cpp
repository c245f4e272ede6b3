/*
 * Carries phone commands to the SIP stack's facade and turns the facade's reports into engine
 * events. start() builds a facade around the WebRTC media factory and keeps it in m_sipHelper;
 * stop() detaches it and hands it to retire(), where it can finish closing. A call enters m_calls
 * on CALL_INITIATION and leaves on FAILED or ENDED; per-call commands look it up there by id, and
 * an unknown id has no effect on the stack. Video sessions are attached and detached in step with
 * that list. stop() also changes m_generation, which tells a suspended start() that it has been
 * overtaken.
 */
#include "features/phone/talvenet_phone_engine.h"

#include "features/phone/call_end_reason.h"
#include "features/phone/phone_credentials.h"
#include "features/phone/silent_leg.h"
#include "features/phone/sip_instance_id.h"
#include "features/phone/sip_video_sessions.h"
#include "platform/webrtc/sdp_session_reader.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/refer_subscriber.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/sdp_reader.h"
#include "talvenet/ua.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSslConfiguration>

#include <stdexcept>

namespace halvestra {

namespace {

Q_LOGGING_CATEGORY(engineLog, "halvestra.phone.engine")

const QString kSilentKey = QStringLiteral("halvestraSilent");

// Text of blanks only counts as missing: "  " gives nullopt, while " Anna " gives "Anna".
// onCallInitiation uses this so that a caller without a name is reported as having none, not as an
// empty one.
std::optional<QString> nonEmpty(const std::string &text)
{
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Unlike nonEmpty(), this keeps an empty or padded string as it is; only an absent value becomes
// nullopt.
std::optional<QString> textOf(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

std::vector<std::map<std::string, std::string>>
iceServersOf(const QList<QMap<QString, QString>> &servers)
{
    std::vector<std::map<std::string, std::string>> result;
    for (const QMap<QString, QString> &server : servers) {
        std::map<std::string, std::string> entry;
        for (auto it = server.begin(); it != server.end(); ++it)
            entry[it.key().toStdString()] = it.value().toStdString();
        result.push_back(std::move(entry));
    }
    return result;
}

// Decides when a retired facade may be destroyed: it has no user agent at all, or its close timer
// has run out and no SIP transaction is open. Destroying it earlier would cut off the un-REGISTER
// or a hang-up still under way.
bool closed(const talvenet::TalvenetHelper &helper)
{
    const talvenet::UA *ua = helper.ua();
    return !ua || (!ua->closeTimerPending() && ua->transactions().countTransactions() == 0);
}

} // namespace

// The outcome of one REFER: exactly one of the callbacks runs, once.
struct TalvenetPhoneEngine::ReferOutcome
{
    PhoneEngine::Callback onAccepted;
    PhoneEngine::Callback onFailed;
    talvenet::Listener listener;
    bool reported = false;

    void report(bool accepted)
    {
        // A REFER can fail twice over, first through an event and then through the exception or
        // null result in transfer(). Only the first report reaches the caller.
        if (reported)
            return;
        // Set before the callback runs, so that a report made from inside the callback is dropped
        // as well.
        reported = true;
        const PhoneEngine::Callback &callback = accepted ? onAccepted : onFailed;
        if (callback)
            callback();
    }
};

TalvenetPhoneEngine::TalvenetPhoneEngine(std::shared_ptr<SecureKeyValueStorage> storage,
                                         PhoneMediaSetup media, QObject *parent)
    : PhoneEngine(parent)
    , m_storage(std::move(storage))
    , m_media(std::move(media))
    , m_videoCalls(std::make_unique<SipVideoSessions>())
{}

TalvenetPhoneEngine::~TalvenetPhoneEngine()
{
    // stop() puts the running facade into m_retired, so the list is emptied after it. Nothing
    // waits for an orderly close here; the retired facades go while the engine's other members
    // still exist.
    stop();
    m_retired.clear();
}

std::string TalvenetPhoneEngine::sipUri(const QString &user)
{
    return "sip:" + user.toStdString() + "@" + kSipDomain;
}

bool TalvenetPhoneEngine::isRegistered() const
{
    return m_sipHelper && m_sipHelper->registered();
}

QCoro::Task<void> TalvenetPhoneEngine::start(PhoneCredentials credentials,
                                             std::optional<QString> displayName,
                                             std::optional<QSslConfiguration> socketTls)
{
    // Ends any earlier run first, which also bumps m_generation; the number is therefore copied
    // after this call. Copied before it, the number would never match again and this start would
    // give up on itself.
    stop();
    // The engine may be destroyed while the coroutine is suspended. After each await this pointer
    // is tested before any member is read.
    const QPointer<TalvenetPhoneEngine> self(this);
    const int generation = m_generation;
    m_onCompanyNetwork = credentials.iceServers.isEmpty();
    // The media engine is created on the first start and survives stop(), so later starts reuse
    // it. Device and speaker choices made before it existed were only stored in m_media and
    // m_speakerOn, and are applied here.
    if (!m_webrtc) {
        m_webrtc = std::make_unique<webrtc::WebRtcEngine>();
        if (m_media.media)
            m_webrtc->setSettings(*m_media.media);
        m_webrtc->setSpeakerphoneOn(m_speakerOn);
        m_videoCalls->setMediaEngine(m_webrtc.get());
    }
    m_webrtc->initialize({{QStringLiteral("networkIgnoreMask"),
                           QStringList{QStringLiteral("adapterTypeLoopback")}}});
    // Going online is the moment to spare the first call its one-time media set-up.
    webrtc::WebRtcEngine::prepareForCalls();

    if (!m_instanceId) {
        auto loading = loadSipInstanceId(m_storage);
        const QString loaded = co_await std::move(loading);
        if (!self)
            co_return;
        // Another start may have stored an id during the await. The first one stored wins, so all
        // starts of this engine register with the same instance id.
        if (!m_instanceId)
            m_instanceId = loaded;
    }
    // For example, start A waits with generation 1 and start B raises it to 2. A resumes, finds 1
    // against 2 and leaves before it has built a facade, so only B goes on.
    if (generation != m_generation)
        co_return; // stopped, or started again, while the id was read

    auto helper = std::make_unique<talvenet::TalvenetHelper>();
    auto factory = std::make_shared<webrtc::WebRtcMediaSessionFactory>(m_webrtc.get());
    factory->setLoopbackOnly(m_media.loopbackOnly);
    helper->setMediaSessionFactory(std::move(factory));
    talvenet::setSdpReader(&webrtc::readSdpForSessions);
    helper->addTalvenetHelperListener(this);

    talvenet::UaSettings settings;
    settings.transportType = talvenet::TransportType::WS;
    settings.webSocketUrl = credentials.url.toStdString();
    settings.uri = sipUri(credentials.addressOfRecord);
    settings.authorizationUser = credentials.username.toStdString();
    settings.password = credentials.password.toStdString();
    // The address of record is the identity the calls carry, while the contact and the login use
    // the username. The two may differ, so they are not interchangeable.
    settings.contact_uri = sipUri(credentials.username);
    if (displayName)
        settings.displayName = displayName->toStdString();
    settings.userAgent = kUserAgent;
    settings.register_ = true;
    // The lifetime is in seconds: 60 asks the registrar to drop the registration after a minute
    // unless it is renewed.
    settings.register_expires = kRegisterExpires;
    settings.sessionTimers = false;
    // RFC 2833 sends digits as events within the RTP stream, not as SIP requests.
    settings.dtmfMode = talvenet::DtmfMode::RFC2833;
    settings.iceServers = iceServersOf(credentials.iceServers);
    settings.instanceId = m_instanceId->toStdString();
    // The TLS configuration is captured by value because the factory may be called long after
    // start() has returned.
    settings.webSocketSettings.httpClientFactory = [socketTls] { return socketTls; };

    // The facade becomes a member before it is started, so a stop() during the await below finds
    // it and can shut it down. Reports that arrive during the start can also already be answered
    // with commands.
    m_sipHelper = std::move(helper);
    m_uaSettings = settings;
    talvenet::TalvenetHelper *starting = m_sipHelper.get();
    auto startingTask = starting->start(settings);
    co_await std::move(startingTask);
    // The raw pointer may be used only past this check. An unchanged generation means that no
    // stop() has run, so m_sipHelper still owns the facade.
    if (!self || generation != m_generation)
        co_return;
    // A configuration the user agent refuses leaves nothing to register: that is no start.
    if (!starting->ua()) {
        // Retires the useless facade before throwing, so that sipHelper() is null and dial()
        // returns false after the failed start. The exception reaches whoever awaits the task.
        stop();
        throw std::runtime_error("the SIP user agent refused its configuration");
    }
}

void TalvenetPhoneEngine::updateCredentials(const PhoneCredentials &credentials)
{
    if (!m_sipHelper)
        return;
    // The running user agent is changed in place and then registers again with the new login, so
    // known calls stay in m_calls. A stop() and start() would drop them.
    m_sipHelper->setUAParam("authorization_user", credentials.username.toStdString());
    m_sipHelper->setUAParam("password", credentials.password.toStdString());
    if (m_uaSettings) {
        m_uaSettings->authorizationUser = credentials.username.toStdString();
        m_uaSettings->password = credentials.password.toStdString();
        m_uaSettings->iceServers = iceServersOf(credentials.iceServers);
    }
    m_onCompanyNetwork = credentials.iceServers.isEmpty();
    m_sipHelper->register_();
}

void TalvenetPhoneEngine::stop()
{
    // Raised even when no facade exists, because a start() may still be waiting for the instance
    // id and has to be called off too.
    ++m_generation;
    // Moved out first, so the engine already counts as stopped while the calls and video sessions
    // below are cleared.
    std::unique_ptr<talvenet::TalvenetHelper> helper = std::move(m_sipHelper);
    m_calls.clear();
    m_videoCalls->reset();
    // The REFER handlers hold only weak references. Once this list is empty, an answer that still
    // arrives for an old transfer finds no outcome and calls nobody.
    m_refers.clear();
    if (!helper)
        return;
    // Must come before helper->stop(): the hang-ups and the un-REGISTER would otherwise come back
    // as events of an engine that has already forgotten its calls.
    helper->removeTalvenetHelperListener(this);
    talvenet::startSessionTask(helper->stop());
    retire(std::move(helper));
}

void TalvenetPhoneEngine::retire(std::unique_ptr<talvenet::TalvenetHelper> helper)
{
    // Retired facades are only cleaned up when the next one arrives. The newest is added after the
    // sweep, so it is kept at least until the following stop() or the destructor.
    std::erase_if(m_retired, [](const auto &old) { return closed(*old); });
    m_retired.push_back(std::move(helper));
}

QCoro::Task<bool> TalvenetPhoneEngine::dial(QString number, DialOptions options)
{
    if (!m_sipHelper)
        co_return false;
    std::optional<QVariantMap> custom;
    // Marks the leg as silent in the call's custom data. onCallInitiation looks for the same key
    // in the session's data and mutes the call before it is announced.
    if (options.silent)
        custom = QVariantMap{{QStringLiteral("data"), QVariantMap{{kSilentKey, true}}}};
    auto calling = m_sipHelper->call(sipUri(number), true, custom);
    const bool placed = co_await std::move(calling);
    co_return placed;
}

// Returns shared ownership on purpose: a command such as a hang-up may lead to forgetCall(), and
// the caller's copy keeps the call alive until the command returns.
std::shared_ptr<talvenet::Call> TalvenetPhoneEngine::findCall(const QString &callId) const
{
    for (const auto &known : m_calls)
        if (known->id == callId)
            return known->call;
    return nullptr;
}

void TalvenetPhoneEngine::answer(const QString &callId)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!m_sipHelper || !call)
        return;
    talvenet::startSessionTask(call->answer(m_sipHelper->buildCallOptions(true)));
}

void TalvenetPhoneEngine::terminate(const QString &callId, TerminateOptions options)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!call)
        return;
    try {
        talvenet::TerminateOptions terminate;
        // 486 is SIP's "Busy Here", so the caller hears busy instead of a plain rejection.
        if (options.busy)
            terminate.status_code = 486;
        // Hanging up can throw, for instance when the call is already over. The caller wanted it
        // gone anyway, so this is only logged.
        call->hangup(terminate);
    } catch (const std::exception &error) {
        qCDebug(engineLog) << "hang-up ignored:" << error.what();
    }
}

bool TalvenetPhoneEngine::hold(const QString &callId, Callback onHeld)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!call)
        return false;
    // The result tells whether the session took the hold request; onHeld runs later, when the
    // session reports it done. An empty callback is allowed.
    return call->session()->hold({}, [onHeld](const auto &) {
        if (onHeld)
            onHeld();
    });
}

bool TalvenetPhoneEngine::unhold(const QString &callId)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    return call && call->session()->unhold();
}

bool TalvenetPhoneEngine::isLocallyHeld(const QString &callId) const
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    return call && call->session()->isOnHold(true);
}

void TalvenetPhoneEngine::setMuted(const QString &callId, bool muted)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!call)
        return;
    if (muted)
        call->mute();
    else
        call->unmute();
}

void TalvenetPhoneEngine::useAudioInput(const QString &deviceId)
{
    changeMedia([&](webrtc::MediaSettings &settings) { settings.audioInputId = deviceId; });
}

void TalvenetPhoneEngine::useAudioOutput(const QString &deviceId)
{
    changeMedia([&](webrtc::MediaSettings &settings) {
        // An empty id stands for the system default, which the media settings spell "auto".
        settings.audioOutput = deviceId.isEmpty() ? QStringLiteral("auto") : deviceId;
    });
}

void TalvenetPhoneEngine::changeMedia(const std::function<void(webrtc::MediaSettings &)> &change)
{
    // Starts from the settings in force, so changing one device leaves the others alone. The
    // result is also stored in m_media, from where start() hands it to a media engine that does
    // not exist yet.
    webrtc::MediaSettings settings =
        m_webrtc ? m_webrtc->settings() : m_media.media.value_or(webrtc::MediaSettings{});
    change(settings);
    m_media.media = settings;
    if (m_webrtc)
        m_webrtc->setSettings(settings);
}

void TalvenetPhoneEngine::setSpeaker(bool on)
{
    m_speakerOn = on;
    if (m_webrtc)
        m_webrtc->setSpeakerphoneOn(on);
}

void TalvenetPhoneEngine::sendDtmf(const QString &callId, const QString &digits)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!call)
        return;
    try {
        call->sendDTMF(digits.toStdString());
    } catch (const std::exception &error) {
        qCWarning(engineLog) << "DTMF not sent:" << error.what();
    }
}

void TalvenetPhoneEngine::transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                                   const QString &target, TransferOptions options)
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    std::shared_ptr<talvenet::Call> replaced;
    if (options.replacesCallId)
        replaced = findCall(*options.replacesCallId);
    // A replaced call that was named but is not known fails the transfer. Going on without it
    // would turn an attended transfer into a blind one.
    if (!call || (options.replacesCallId && !replaced)) {
        if (onFailed)
            onFailed();
        return;
    }
    talvenet::ReferOptions refer;
    if (replaced) {
        const talvenet::RTCSession &session = *replaced->session();
        // Identifies the dialog to be taken over by its SIP Call-ID and both tags. The engine's
        // own call id would mean nothing to the other party.
        refer.replaces = talvenet::ReplacesDialog{
            sipCallId(*options.replacesCallId).value_or(QString()).toStdString(), session.to_tag,
            session.from_tag};
    }
    // Finished outcomes are removed here, at the next transfer, and not from within report(),
    // whose callback may still be running in one of them.
    std::erase_if(m_refers, [](const auto &outcome) { return outcome->reported; });
    auto outcome = std::make_shared<ReferOutcome>();
    outcome->onAccepted = std::move(onAccepted);
    outcome->onFailed = std::move(onFailed);
    // Handed in with the REFER, so even an outcome reported while it is sent is heard.
    refer.eventHandlers = std::make_shared<talvenet::EventManager>();
    // The outcome owns the listener its handlers are registered with; a strong reference in those
    // handlers could form a cycle that is never freed.
    const std::weak_ptr<ReferOutcome> weak = outcome;
    const auto reportWith = [weak](bool accepted) {
        return [weak, accepted](const auto &) {
            // The lock holds the outcome while its callback runs, even if that callback calls
            // stop() and clears m_refers.
            if (const auto held = weak.lock())
                held->report(accepted);
        };
    };
    refer.eventHandlers->on<talvenet::EventReferAccepted>(outcome->listener, reportWith(true));
    refer.eventHandlers->on<talvenet::EventReferFailed>(outcome->listener, reportWith(false));
    refer.eventHandlers->on<talvenet::EventReferRequestFailed>(outcome->listener,
                                                               reportWith(false));
    // This list is what keeps the outcome alive after transfer() returns. Without it the weak
    // references would expire and the answer to the REFER would be lost.
    m_refers.push_back(outcome);
    std::shared_ptr<talvenet::ReferSubscriber> subscriber;
    try {
        subscriber = call->session()->refer(sipUri(target), refer);
    } catch (const std::exception &error) {
        qCWarning(engineLog) << "REFER not sent:" << error.what();
        outcome->report(false);
        return;
    }
    if (!subscriber)
        outcome->report(false); // the call was not in a state to transfer
}

std::optional<QString> TalvenetPhoneEngine::sipCallId(const QString &callId) const
{
    const std::shared_ptr<talvenet::Call> call = findCall(callId);
    if (!call)
        return std::nullopt;
    const talvenet::RTCSession &session = *call->session();
    // An incoming call takes its Call-ID from the received INVITE, an outgoing one from the
    // request that was sent. A session with neither has no SIP id yet.
    if (session.incomingRequest() && session.incomingRequest()->call_id)
        return QString::fromStdString(*session.incomingRequest()->call_id);
    if (session.outgoingRequest())
        return QString::fromStdString(session.outgoingRequest()->call_id());
    return std::nullopt;
}

std::optional<QString> TalvenetPhoneEngine::currentCallId() const
{
    // With two calls, such as a held one and a consultation, there is no single current call, so
    // the answer is none, just as with zero.
    if (m_calls.size() != 1)
        return std::nullopt;
    return m_calls.front()->id;
}

VideoEvents &TalvenetPhoneEngine::videoEvents()
{
    return m_videoCalls->events();
}

QCoro::Task<VideoStartResult> TalvenetPhoneEngine::requestVideo(QString callId)
{
    auto requesting = m_videoCalls->request(callId);
    const VideoStartResult result = co_await std::move(requesting);
    co_return result;
}

QCoro::Task<VideoStartResult> TalvenetPhoneEngine::acceptVideo(QString callId)
{
    auto accepting = m_videoCalls->accept(callId);
    const VideoStartResult result = co_await std::move(accepting);
    co_return result;
}

QCoro::Task<void> TalvenetPhoneEngine::endVideo(QString callId)
{
    auto ending = m_videoCalls->end(callId);
    co_await std::move(ending);
}

std::optional<VideoStreams> TalvenetPhoneEngine::streams(const QString &callId) const
{
    return m_videoCalls->streams(callId);
}

void TalvenetPhoneEngine::sendSignal(const QString &callId, const VideoSignal &signal)
{
    m_videoCalls->sendSignal(callId, signal);
}

QCoro::Task<void> TalvenetPhoneEngine::switchCamera(QString callId)
{
    auto switching = m_videoCalls->switchCamera(callId);
    co_await std::move(switching);
}

void TalvenetPhoneEngine::setCameraOn(const QString &callId, bool on)
{
    m_videoCalls->setCameraOn(callId, on);
}

void TalvenetPhoneEngine::callStateChanged(const std::shared_ptr<talvenet::Call> &call,
                                           const talvenet::CallState &state)
{
    // A report without a call is given an empty id and dropped, because every event sent below
    // needs an id.
    const QString callId = QString::fromStdString(call ? call->id() : std::string());
    if (callId.isEmpty())
        return;
    switch (state.state) {
    case talvenet::CallStateEnum::CALL_INITIATION:
        onCallInitiation(callId, call);
        break;
    case talvenet::CallStateEnum::CONFIRMED:
        send(EngineCallConfirmed{callId});
        break;
    case talvenet::CallStateEnum::FAILED:
    case talvenet::CallStateEnum::ENDED: {
        // Removed before the event goes out, so listeners already see the remaining calls: if one
        // of two ends, currentCallId() returns the other one inside the handler.
        forgetCall(callId);
        const bool ended = state.state == talvenet::CallStateEnum::ENDED;
        std::optional<QString> cause;
        std::optional<QString> reason;
        if (state.cause) {
            cause = textOf(state.cause->cause);
            reason = textOf(state.cause->reason_phrase);
        }
        send(EngineCallEnded{callId, endReasonFor(cause, ended, reason)});
        break;
    }
    default:
        break;
    }
}

void TalvenetPhoneEngine::onCallInitiation(const QString &callId,
                                           const std::shared_ptr<talvenet::Call> &call)
{
    // A repeated initiation for the same id replaces the old entry and its video session;
    // otherwise findCall() would keep returning the older call.
    forgetCall(callId);
    auto known = std::make_unique<KnownCall>();
    known->id = callId;
    known->call = call;
    const std::shared_ptr<talvenet::RTCSession> &session = call->session();
    m_videoCalls->attach(callId, session);
    if (session->data.value(kSilentKey).toBool()) {
        call->mute();
        silenceSession(*session, known->listener);
    }
    std::optional<QString> replacesCallId;
    // The new call is not in the list yet, so only earlier calls are compared. A match lets the
    // phone treat this call as the continuation of the one it replaces.
    if (const std::shared_ptr<talvenet::RTCSession> replaced = session->replacedSession())
        for (const auto &other : m_calls)
            if (other->call->session() == replaced)
                replacesCallId = other->id;
    // Stored before the event is sent, so a listener may answer or reject the call straight from
    // its handler.
    m_calls.push_back(std::move(known));
    send(EngineCallStarted{callId, call->direction() == talvenet::Direction::incoming,
                           nonEmpty(call->remote_display_name()), nonEmpty(call->remote_identity()),
                           replacesCallId});
}

void TalvenetPhoneEngine::forgetCall(const QString &callId)
{
    std::erase_if(m_calls, [&](const auto &known) { return known->id == callId; });
    m_videoCalls->detach(callId);
}

void TalvenetPhoneEngine::registrationStateChanged(const talvenet::RegistrationState &state)
{
    // Only success and failure become events; other registration states pass silently, so
    // isRegistered() is the way to ask for the present state.
    if (state.state == talvenet::RegistrationStateEnum::REGISTERED)
        send(EngineRegistered{});
    else if (state.state == talvenet::RegistrationStateEnum::REGISTRATION_FAILED)
        send(EngineRegistrationFailed{});
}

void TalvenetPhoneEngine::transportStateChanged(const talvenet::TransportState &state)
{
    if (state.state == talvenet::TransportStateEnum::DISCONNECTED)
        send(EngineDisconnected{});
}

void TalvenetPhoneEngine::onNewMessage(const talvenet::SIPMessageRequest &message)
{
    // Only a MESSAGE the facade tied to a call's dialog (Call-ID and both tags) is that call's;
    // the Call-ID alone is easy to forge.
    if (!message.session || !message.request)
        return;
    // The session is compared by identity, so a message for a call already forgotten matches
    // nothing and is dropped. A missing body is passed on as an empty string.
    for (const auto &known : m_calls) {
        if (known->call->session() != message.session)
            continue;
        m_videoCalls->receiveMessage(
            known->id, QString::fromStdString(message.request->body.value_or(std::string())));
        return;
    }
}

void TalvenetPhoneEngine::onNewReinvite(const talvenet::EventReInvite &)
{
    // The video sessions accept every re-INVITE of the calls they hold.
}

} // namespace halvestra
