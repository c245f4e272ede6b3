/*
 * Brings the phone online and keeps it there. start() fetches short-lived credentials, starts the
 * engine with them and sets the expiry and renewal timers; engine, network, lifecycle and sign-in
 * events then lead to start(), renew() or stop(). stop() is the shared reset, and start() runs it
 * first. It moves the request generation on, so a coroutine still waiting for an answer finds its
 * guard false and drops the result. m_provisioning holds the generation of the request in flight
 * and keeps a second one from running beside it.
 */
#include "features/phone/phone_controller.h"

#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/auth/push_registrations.h"
#include "features/host_channels/native_call_ui_gateway.h"
#include "features/phone/call_haptics.h"
#include "features/phone/phone_credentials.h"
#include "features/phone/phone_engine.h"
#include "features/phone/phone_engine_provider.h"
#include "features/phone/phone_session_api.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/call_ui/call_ui_gateway.h"
#include "platform/link/pbx_link.h"
#include "platform/lock_screen/lock_screen_gateway.h"
#include "platform/network/network_watch.h"
#include "platform/push/push_wake_gateway.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSslConfiguration>

#include <algorithm>

using namespace std::chrono_literals;

namespace halvestra {

Q_LOGGING_CATEGORY(phoneLog, "halvestra.phone")

namespace {

constexpr std::chrono::milliseconds reconnectDelay = 5s;
// Each further network change starts this wait again, so a burst of changes leads to one restart.
constexpr std::chrono::milliseconds networkDebounce = 1s;
constexpr qint64 renewalLeadCapMs = 60'000;
constexpr qint64 renewalRetryCapMs = 10'000;
constexpr qint64 renewalRetryFloorMs = 1'000;

// Detached steps have no caller that could catch their exceptions, so a failure ends in the log.
void logTaskError(std::exception_ptr error)
{
    qCWarning(phoneLog) << "phone step failed:" << describeError(error);
}

bool sameTrust(const std::shared_ptr<const PbxTrust> &a, const std::shared_ptr<const PbxTrust> &b)
{
    // Two missing trusts are equal, while one missing and one present differ; past this point both
    // can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return a->tlsPin == b->tlsPin && a->authority == b->authority && a->publicHost == b->publicHost;
}

// Both signed-in states reach the same PBX with the same session and trust.
bool sameLink(const AuthState &a, const AuthState &b)
{
    if (!a.session || !b.session)
        return false;
    // A new access token alone makes the link differ, and onAuthChanged() then stops the phone,
    // with any call on it, and starts it again.
    return a.session->apiUrl == b.session->apiUrl &&
           a.session->accessToken == b.session->accessToken && sameTrust(a.trust, b.trust);
}

// What asking the PBX for phone credentials gave: the credentials, or the HTTP status of a
// refusal (0 when the PBX gave no answer); neither when anything else broke.
struct Provisioning
{
    std::optional<PhoneCredentials> credentials;
    std::optional<int> apiStatus;
};

QCoro::Task<Provisioning> provision(std::shared_ptr<ApiClient> client)
{
    // The API object lives in the coroutine frame, so it is still there when the answer arrives,
    // even if the controller that asked is gone.
    const PhoneSessionApi api(std::move(client));
    QCoro::Task<PhoneCredentials> request = api.create();
    Provisioning answer;
    try {
        answer.credentials = co_await std::move(request);
    } catch (const ApiException &error) {
        answer.apiStatus = error.statusCode();
    } catch (...) {
        // Neither credentials nor a status: the caller treats it as a failure to retry.
    }
    co_return answer;
}

} // namespace

PhoneController::PhoneController(ProviderContainer &container,
                                 PhoneControllerDependencies dependencies)
    : StateController<PhoneState>(PhoneState{})
    , m_container(container)
    , m_deps(std::move(dependencies))
{
    // An unknown lifecycle state counts as foreground, so the phone may go online before the first
    // lifecycle event.
    const std::optional<AppLifecycleState> lifecycle = m_deps.lifecycle->state();
    m_foreground = !lifecycle || *lifecycle == AppLifecycleState::resumed;

    // The call screen may show over the lock screen exactly while a call is shown.
    connect(this, &ControllerBase::stateChanged, this,
            [this, shown = state().showsCallScreen()]() mutable {
                // This runs on every state change; shown remembers the last value passed on, so
                // the gateway is called only when the value flips.
                const bool shows = state().showsCallScreen();
                if (shows == shown)
                    return;
                shown = shows;
                unawaited(m_deps.lockScreen->showOverLockScreen(shows), logTaskError);
            });

    PhoneEngine *engine = m_deps.engine.get();
    connect(engine, &PhoneEngine::callStarted, this, &PhoneController::onCallStarted);
    connect(engine, &PhoneEngine::callConfirmed, this, &PhoneController::onCallConfirmed);
    connect(engine, &PhoneEngine::callEnded, this, &PhoneController::onCallEnded);
    connect(engine, &PhoneEngine::disconnected, this, &PhoneController::onDisconnected);
    connect(engine, &PhoneEngine::registrationFailed, this, &PhoneController::onRegistrationFailed);
    connect(engine, &PhoneEngine::registered, this, &PhoneController::onRegistered);
    connect(m_deps.callUi.get(), &CallUiGateway::callUiEvent, this,
            &PhoneController::onCallUiEvent);
    connect(m_deps.wake.get(), &PushWakeGateway::tokenChanged, this, &PhoneController::syncPush);
    connect(m_deps.wake.get(), &PushWakeGateway::callConnected, this,
            &PhoneController::onCallConnected);
    connect(m_deps.wake.get(), &PushWakeGateway::callEnded, this, &PhoneController::onCallEnding);
    connect(m_deps.network.get(), &NetworkWatch::changes, this, &PhoneController::onNetworkChanged);
    connect(m_deps.lifecycle.get(), &AppLifecycle::stateChanged, this,
            &PhoneController::didChangeAppLifecycleState);

    container.listen(this, authControllerProvider,
                     [this](const AuthState &previous, const AuthState &next) {
                         onAuthChanged(previous, next);
                     });
    // An account that was signed in before this controller existed is picked up here. start() is
    // virtual, and queueing it lets it run on the finished object instead of inside the
    // constructor.
    if (container.read(authControllerProvider)->state().kind == AuthKind::signedIn) {
        later([this] { goOnlineIfWanted(); });
        later([this] { syncPush(); });
    }
}

PhoneController::~PhoneController()
{
    dispose();
}

void PhoneController::dispose()
{
    // Both the provider and the destructor call this, and the second call must do nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    // Requests still under way drop their results instead of starting an engine nobody owns.
    (void)nextRequest();
    m_provisioning.reset();
    for (QObject *source :
         {static_cast<QObject *>(m_deps.engine.get()), static_cast<QObject *>(m_deps.callUi.get()),
          static_cast<QObject *>(m_deps.wake.get()), static_cast<QObject *>(m_deps.network.get()),
          static_cast<QObject *>(m_deps.lifecycle.get())}) {
        // The signals are cut before the engine stops below, so what it emits while stopping no
        // longer arrives here; the object itself may live on for a while after its disposal.
        disconnect(source, nullptr, this, nullptr);
    }
    m_errorTimer.cancel();
    m_reconnectTimer.cancel();
    m_networkTimer.cancel();
    m_queuedDialTimer.cancel();
    clearTimers();
    m_deps.engine->stop();
}

void PhoneController::later(std::function<void()> step)
{
    // A microtask: runs after the current delivery, and never on a controller that is gone.
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step)] {
            // Qt drops the queued call when the object is destroyed; the flag covers the time
            // between disposal and destruction.
            if (!m_disposed)
                step();
        },
        Qt::QueuedConnection);
}

void PhoneController::startDetached(std::optional<PhoneError> showing)
{
    unawaited(start(showing), logTaskError);
}

void PhoneController::goOnlineIfWanted()
{
    // A phone app in the background stays offline here; didChangeAppLifecycleState() starts it on
    // the next resume.
    if (m_foreground || m_deps.desktop)
        startDetached();
}

bool PhoneController::callExists() const
{
    // Either sign is enough, as a call still being placed can show its status before it has an id.
    return m_callId || state().hasCallStatus();
}

void PhoneController::setError(std::optional<PhoneError> error)
{
    PhoneState next = state();
    next.error = error;
    setState(std::move(next));
}

QCoro::Task<void> PhoneController::start(std::optional<PhoneError> showing)
{
    // Nothing starts beside a request in flight, be it a start or a renewal, nor during a main
    // call, which the stop() below would end.
    if (m_disposed || m_provisioning || m_callId)
        co_return;
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    // This is a copy taken together with the client, so the trust and identity used after the wait
    // belong to the same sign-in as the request.
    const AuthState auth = m_container.read(authControllerProvider)->state();
    if (!client || auth.kind != AuthKind::signedIn)
        co_return;
    const bool plainAllowed = m_container.read(plainHttpAllowedProvider);

    // The reset replaces the whole state, so the error to keep showing has to be set after it.
    stop(showing ? PhoneStatus::error : PhoneStatus::connecting);
    if (showing)
        setError(showing);

    // The guard has to come after stop(), which moves the generation on and would make an earlier
    // guard false at once.
    const AliveGuard g = guard();
    m_provisioning = g.generation();
    QCoro::Task<Provisioning> request = provision(client);
    const Provisioning answer = co_await std::move(request);
    // The members may be touched only while the controller exists. The guard can be false with the
    // owner still there, when a stop() came during the wait.
    if (g.ownerExists())
        endProvisioning(g);
    if (!g)
        co_return;
    if (answer.apiStatus) {
        const int status = *answer.apiStatus;
        // No answer or a server error is retried, a refusal is not: 0 gives pbxUnreachable and a
        // new try after 5 seconds, 503 gives provisioningFailed with a new try, and 403 gives the
        // same error without one.
        fail(status == 0 ? PhoneError::pbxUnreachable : PhoneError::provisioningFailed,
             status == 0 || status >= 500);
        co_return;
    }
    if (!answer.credentials) {
        // Whatever broke, the phone must be able to try again.
        fail(PhoneError::provisioningFailed, true);
        co_return;
    }
    const PhoneCredentials &credentials = *answer.credentials;
    if (credentials.expiresAt <= m_deps.clock->now()) {
        expire();
        co_return;
    }
    std::optional<QSslConfiguration> socketTls;
    try {
        // The link is judged before the engine starts, and a refusal sets no reconnect timer.
        socketTls = sipSocketClient(credentials.url, auth.trust, plainAllowed);
    } catch (const PbxLinkException &) {
        fail(PhoneError::insecureConnection);
        co_return;
    }
    // This must be set before the engine starts, because onDisconnected() and
    // onRegistrationFailed() ignore events while no session is active.
    m_sessionActive = true;
    // This can call expire() and so stop(), which resets the session and makes the guard false;
    // hence the check after it.
    scheduleExpiry(credentials);
    if (!g)
        co_return; // the credentials had already run out
    std::optional<QString> displayName;
    if (auth.identity)
        displayName =
            auth.identity->person ? auth.identity->person->displayName : auth.identity->label;
    QCoro::Task<void> starting = m_deps.engine->start(credentials, displayName, socketTls);
    bool started = true;
    try {
        co_await std::move(starting);
    } catch (...) {
        started = false;
    }
    // With a false guard a failed start belongs to a session that was already replaced or stopped,
    // and must not put its error on the current state.
    if (!g || started)
        co_return; // registration results arrive as engine events
    fail(PhoneError::connectionFailed, true);
}

void PhoneController::stop(PhoneStatus next)
{
    dropQueuedDial();
    (void)nextRequest();
    m_provisioning.reset();
    m_sessionActive = false;
    m_sessionUrl.reset();
    m_sessionAddress.reset();
    m_sessionExpiresAt.reset();
    clearTimers();
    // start() passes through here too, so a pending reconnect cannot restart the phone a second
    // time.
    m_reconnectTimer.cancel();

    // The call fields are emptied before the engine stops, so events it emits meanwhile find no
    // current call. The id is kept aside because the call UI still has to be told of the end.
    const std::optional<QString> uiId = std::exchange(m_uiCallId, std::nullopt);
    m_callId.reset();
    m_deciding.reset();
    m_endingLocally = false;
    m_awaitingMainCall = false;
    m_replacement.reset();
    m_secondLegId.reset();
    m_awaitingSecondLeg = false;
    m_secondLegSettled = false;
    m_secondLegNumber.clear();

    m_deps.engine->stop();
    if (uiId)
        tellCallUi(m_deps.callUi->end(*uiId));
    setState(PhoneState::withoutCall(next));
}

void PhoneController::scheduleExpiry(const PhoneCredentials &credentials)
{
    // The old expiry is read before it is overwritten. stop() clears it, so the first credentials
    // of a session have nothing to be compared with and get a renewal timer.
    const std::optional<QDateTime> previous = m_sessionExpiresAt;
    m_sessionUrl = credentials.url;
    m_sessionAddress = credentials.addressOfRecord;
    m_sessionExpiresAt = credentials.expiresAt;
    clearTimers();
    const qint64 remaining = m_deps.clock->now().msecsTo(credentials.expiresAt);
    if (remaining <= 0) {
        expire();
        return;
    }
    m_expiryTimer =
        m_deps.clock->singleShot(std::chrono::milliseconds(remaining), [this] { expire(); });
    // An answer that does not reach further than the last one cannot be renewed into more time.
    if (previous && credentials.expiresAt <= *previous)
        return;
    // Renewal comes a third of the remaining time before expiry, but at most a minute before. With
    // 600 seconds left the third is 200, capped to 60, so it runs after 540; with 90 seconds left
    // it runs after 60.
    const qint64 lead = std::min(remaining / 3, renewalLeadCapMs);
    m_renewTimer = m_deps.clock->singleShot(std::chrono::milliseconds(remaining - lead),
                                            [this] { unawaited(renew(), logTaskError); });
}

void PhoneController::clearTimers()
{
    m_renewTimer.cancel();
    m_expiryTimer.cancel();
}

QCoro::Task<void> PhoneController::renew()
{
    // Unlike start(), this does not look at m_callId: a renewal leaves the engine running, so it
    // can take place during a call.
    if (m_disposed || !m_sessionActive || m_provisioning)
        co_return;
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    if (!client)
        co_return;
    const AliveGuard g = guard();
    m_provisioning = g.generation();
    QCoro::Task<Provisioning> request = provision(client);
    const Provisioning answer = co_await std::move(request);
    if (g.ownerExists())
        endProvisioning(g);
    if (!g)
        co_return;
    // The PBX refuses this sign-in, so the session ends now, with any call on it. Other failures
    // leave the session running on its old credentials and are tried again.
    if (answer.apiStatus && (*answer.apiStatus == 401 || *answer.apiStatus == 403)) {
        expire();
        co_return;
    }
    if (!answer.credentials) {
        report(PhoneError::renewalFailed);
        retryRenewal();
        co_return;
    }
    const PhoneCredentials &credentials = *answer.credentials;
    // The engine runs on across a renewal, so only credentials for the same URL and address that
    // are still valid are handed to it. Anything else ends the session.
    const bool sameAccount = credentials.url == m_sessionUrl &&
                             credentials.addressOfRecord == m_sessionAddress &&
                             credentials.expiresAt > m_deps.clock->now();
    if (!sameAccount) {
        expire();
        co_return;
    }
    try {
        // The engine comes first: if it throws, the old expiry and its timer stay in force and the
        // renewal is retried.
        m_deps.engine->updateCredentials(credentials);
        scheduleExpiry(credentials);
        // Only the error that this success disproves is cleared; another one stays visible.
        if (state().error == PhoneError::renewalFailed)
            setError(std::nullopt);
    } catch (...) {
        report(PhoneError::registrationFailed);
        retryRenewal();
    }
}

void PhoneController::endProvisioning(const AliveGuard &request)
{
    if (m_provisioning == request.generation())
        m_provisioning.reset();
}

void PhoneController::retryRenewal()
{
    if (!m_sessionExpiresAt)
        return;
    const qint64 remaining = m_deps.clock->now().msecsTo(*m_sessionExpiresAt);
    // With a second or less left no retry is set, and the expiry timer ends the session.
    if (remaining <= renewalRetryFloorMs)
        return;
    // A failed registration can lead here while the regular renewal timer is still set; replacing
    // it keeps a single renewal pending. The wait is a third of the remaining time, at most 10
    // seconds: 12 seconds left give 4, 45 seconds left give 10.
    m_renewTimer.cancel();
    m_renewTimer = m_deps.clock->singleShot(
        std::chrono::milliseconds(std::min(remaining / 3, renewalRetryCapMs)),
        [this] { unawaited(renew(), logTaskError); });
}

void PhoneController::expire()
{
    // The stop comes first because it replaces the state and would wipe the error. No reconnect
    // timer is set; a network change or a return to the foreground can start the phone again.
    stop(PhoneStatus::error);
    setError(PhoneError::sessionExpired);
}

void PhoneController::report(PhoneError error)
{
    // During a call, or when a renewal failed but the engine is still registered, only the error
    // is shown and the status stays. Otherwise the status becomes error, and only a lost
    // connection is retried by timer.
    if (m_callId || (error == PhoneError::renewalFailed && m_deps.engine->isRegistered())) {
        setError(error);
        return;
    }
    fail(error, error == PhoneError::connectionLost);
}

void PhoneController::fail(PhoneError error, bool retry)
{
    PhoneState next = state();
    next.status = PhoneStatus::error;
    // A lost push-woken call stays the message until something clears it on purpose.
    next.error = state().error == PhoneError::wakeCallLost ? PhoneError::wakeCallLost : error;
    setState(std::move(next));
    if (retry)
        scheduleReconnect();
}

void PhoneController::scheduleReconnect()
{
    m_reconnectTimer.cancel();
    m_reconnectTimer = m_deps.clock->singleShot(reconnectDelay, [this] {
        // The status may have changed during the wait, for example by a registration, and then no
        // restart is due. The current error is passed on so that it stays visible while the phone
        // reconnects.
        if (state().status == PhoneStatus::error)
            startDetached(state().error);
    });
}

void PhoneController::onDisconnected()
{
    // stop() clears this flag before it stops the engine, so a disconnect that it causes itself is
    // not reported as a loss.
    if (m_sessionActive)
        report(PhoneError::connectionLost);
}

void PhoneController::onRegistrationFailed()
{
    if (!m_sessionActive)
        return;
    report(PhoneError::registrationFailed);
    // New credentials are fetched soon instead of at the planned renewal time.
    retryRenewal();
}

void PhoneController::onRegistered()
{
    if (m_queuedNumber) {
        // The number is copied before the queue is dropped. Returning after the dial keeps the
        // phone from showing ready in between.
        const QString number = *m_queuedNumber;
        dropQueuedDial();
        unawaited(dial(number), logTaskError);
        return;
    }
    // A call being placed (still asking for the microphone) counts as a call here: the
    // registration must not turn its calling state into ready.
    if (!callExists()) {
        PhoneState next = state();
        next.status = PhoneStatus::ready;
        next.error.reset();
        setState(std::move(next));
        return;
    }
    // During a call only the errors that a successful registration disproves are cleared; any
    // other error stays, as does the call's status.
    const std::optional<PhoneError> error = state().error;
    if (error == PhoneError::renewalFailed || error == PhoneError::registrationFailed ||
        error == PhoneError::connectionLost) {
        setError(std::nullopt);
    }
}

void PhoneController::onNetworkChanged()
{
    m_networkTimer.cancel();
    m_networkTimer = m_deps.clock->singleShot(networkDebounce, [this] {
        // The sign-in and the calls are checked when the wait is over, since both can change
        // within that second. A phone that is already registered is restarted too, because start()
        // begins with a stop().
        const bool signedIn =
            m_container.read(authControllerProvider)->state().kind == AuthKind::signedIn;
        if (!callExists() && !m_provisioning && signedIn)
            startDetached();
    });
}

void PhoneController::didChangeAppLifecycleState(AppLifecycleState lifecycle)
{
    // The inactive state leaves the flag as it was; any other state except resumed counts as
    // background.
    if (lifecycle == AppLifecycleState::resumed)
        m_foreground = true;
    else if (lifecycle != AppLifecycleState::inactive)
        m_foreground = false;
    if (lifecycle != AppLifecycleState::resumed)
        return;
    if (m_container.read(authControllerProvider)->state().kind != AuthKind::signedIn)
        return;
    syncPush();
    // A restart would drop a queued number, so one that waits for registration blocks it. The
    // connecting status covers the time when the credentials have arrived but the registration has
    // not.
    if (!callExists() && !m_queuedNumber && !m_deps.engine->isRegistered() && !m_provisioning &&
        state().status != PhoneStatus::connecting) {
        startDetached();
    }
}

void PhoneController::onAuthChanged(const AuthState &previous, const AuthState &next)
{
    const bool wasSignedIn = previous.kind == AuthKind::signedIn;
    const bool signedIn = next.kind == AuthKind::signedIn;
    if (!wasSignedIn && signedIn) {
        // The steps are queued so that start() reads the client provider after this sign-in change
        // has been delivered, not in the middle of it.
        later([this] { goOnlineIfWanted(); });
        later([this] { syncPush(); });
    } else if (wasSignedIn && !signedIn) {
        unawaited(m_deps.lockScreen->showOverLockScreen(false), logTaskError);
        stop();
        const auto push = m_container.read(pushRegistrationProvider);
        unawaited(push->forget(), logTaskError);
    } else if (wasSignedIn && signedIn && !sameLink(previous, next)) {
        // This is read before stop() clears both values. A phone app that was online in the
        // background comes back online this way, although goOnlineIfWanted() would leave it
        // offline.
        const bool wasOnline = m_sessionActive || m_provisioning;
        stop();
        later([this, wasOnline] {
            if (wasOnline)
                startDetached();
            else
                goOnlineIfWanted();
        });
        later([this] { syncPush(); });
    }
}

void PhoneController::syncPush()
{
    if (!m_container.read(authenticatedClientProvider))
        return;
    const auto push = m_container.read(pushRegistrationProvider);
    unawaited(push->sync(), logTaskError);
}

void PhoneController::tellCallUi(QCoro::Task<void> task)
{
    // A failure of the call UI is only logged and does not hold up the call handling.
    unawaited(std::move(task), logTaskError);
}

const Provider<RandomByteSource> phoneRandomProvider([](Ref &) -> RandomByteSource {
    return secureRandomByte;
});

const ControllerProvider<PhoneController> phoneControllerProvider(
    [](Ref &ref) {
        // The controller shares ownership of these objects, so dispose() can still stop the engine
        // when it runs from the destructor.
        PhoneControllerDependencies dependencies;
        dependencies.engine = ref.watch(phoneEngineProvider);
        dependencies.callUi = ref.watch(callUiGatewayProvider);
        dependencies.wake = ref.watch(pushWakeGatewayProvider);
        dependencies.lockScreen = ref.watch(lockScreenGatewayProvider);
        dependencies.haptics = ref.watch(callHapticsProvider);
        dependencies.network = ref.watch(networkWatchProvider);
        dependencies.lifecycle = ref.read(appLifecycleProvider);
        dependencies.clock = ref.read(appClockProvider);
        dependencies.random = ref.read(phoneRandomProvider);
        dependencies.declineIncoming = ref.read(incomingCallDeclineProvider);
        dependencies.desktop = ref.read(platformCapabilitiesProvider).isDesktop();
        auto controller =
            std::make_unique<PhoneController>(ref.container(), std::move(dependencies));
        ref.endOnDispose(controller.get(), &PhoneController::dispose);
        return controller;
    },
    {false, "phoneController"});

} // namespace halvestra
