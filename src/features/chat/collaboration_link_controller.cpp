/*
 * Chooses the HTTP client that chat and files use for the signed-in session and publishes the
 * choice as a pending, ready or unavailable link. A trigger or the retry timer starts resolve,
 * resolveSteps gathers what the decision needs, and decideLink takes the stored-trust or the
 * first-use path. The result becomes the controller's state, from which
 * collaborationClientProvider hands out the client. The session provider feeds the controller, so
 * a changed session or pin leads to a new controller. The decision waits on storage and network,
 * so the controller is checked again before its members are touched.
 */
#include "features/chat/collaboration_link_controller.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/foreground/app_foreground.h"
#include "platform/network/network_watch.h"
#include "platform/session/secure_session_store.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPointer>
#include <QUrl>

#include <stdexcept>

namespace halvestra {

namespace {

// Everything a decision needs, taken from the container before its first wait, so that the
// decision never touches a controller that a rebuild has replaced.
struct LinkDecision
{
    StoredSession session;
    std::shared_ptr<SecureSessionStore> store;
    std::shared_ptr<const PbxAuthorityFetcher> fetcher;
    // Consulted just where an http PBX offers no authority; it does not skip the download.
    bool plainAllowed = false;
    // When set, it takes the place of the pinned adapter in readyLink.
    std::shared_ptr<const HttpAdapter> adapterOverride;
    // May be null; signedInLink turns that into an exception, which resolveSteps counts as no
    // result.
    std::shared_ptr<ApiClient> signedInClient;
    std::function<void()> onUnauthorized;
};

CollaborationLink signedInLink(const LinkDecision &decision)
{
    // Without a signed-in client there is no decision; it is retried like an unreachable PBX.
    if (!decision.signedInClient)
        throw std::runtime_error("no signed-in client");
    // No pin was learned on this path, so the link carries no first-use mark.
    return LinkReady{decision.signedInClient, false};
}

// Builds a separate client for the link instead of reusing the signed-in one. Both callers have
// filled in trust.authority by the time they get here.
CollaborationLink readyLink(const LinkDecision &decision, const PbxTrust &trust)
{
    auto adapter = decision.adapterOverride
                       ? decision.adapterOverride
                       : pinnedHttpAdapter(trust.authority.value_or(QString()));
    // Copied into the token callback because the decision ends with its coroutine while the client
    // lives on. The client keeps this one token; a new session gets its own client through a new
    // controller.
    const QString token = decision.session.accessToken;
    ApiClientCallbacks callbacks;
    callbacks.onUnauthorized = decision.onUnauthorized;
    auto client = std::make_shared<ApiClient>(
        secureApiUrl(decision.session.apiUrl), std::move(adapter),
        [token]() -> QCoro::Task<std::optional<QString>> { co_return token; },
        std::move(callbacks));
    return LinkReady{std::move(client), trust.firstUse};
}

// With a stored trust: its own authority when it still hashes to the pin, else the PBX's.
QCoro::Task<CollaborationLink> pinnedLink(LinkDecision decision, PbxTrust trust)
{
    // When the stored authority matches the pin, the link is ready with no download and no write.
    if (trust.authority && certificatePin(*trust.authority) == trust.tlsPin)
        co_return readyLink(decision, trust);
    auto fetching = decision.fetcher->fetch(decision.session.apiUrl);
    const PbxAuthorityResult authority = co_await std::move(fetching);
    switch (authority.kind) {
    case PbxAuthorityResult::Kind::unreachable:
        // An unreachable PBX says nothing about its certificate, so the link stays pending and the
        // timer keeps trying. An unavailable link would wait for a trigger.
        co_return LinkPending{};
    case PbxAuthorityResult::Kind::missing:
        co_return LinkUnavailable{LinkFailure::noCertificate};
    case PbxAuthorityResult::Kind::found:
        break;
    }
    // The stored pin decides, not the downloaded text. A different authority is refused before
    // anything is written, so the stored trust stays as it was.
    if (certificatePin(authority.text) != trust.tlsPin)
        co_return LinkUnavailable{LinkFailure::certificateChanged};
    // Copying the trust keeps its other fields, so a pin learned on first use is still marked that
    // way after its authority is fetched again.
    PbxTrust adopted = trust;
    adopted.authority = authority.text;
    auto writing = decision.store->writeTrust(adopted);
    co_await std::move(writing);
    co_return readyLink(decision, adopted);
}

// Without a stored trust: the signed-in client where no pin is needed, else the PBX's authority
// learned on first use.
QCoro::Task<CollaborationLink> firstLink(LinkDecision decision)
{
    // For example, an https address with a public host returns here without a download, while
    // http, or https with a private host, goes on to ask the PBX for its authority.
    const bool https = QUrl(decision.session.apiUrl).scheme() == u"https";
    if (https && !isPrivateTlsHost(apiHostOf(decision.session.apiUrl)))
        co_return signedInLink(decision);
    auto fetching = decision.fetcher->fetch(decision.session.apiUrl);
    const PbxAuthorityResult authority = co_await std::move(fetching);
    if (authority.kind == PbxAuthorityResult::Kind::unreachable)
        co_return LinkPending{};
    // Plain http without permission is refused. Plain http with permission, and https with a
    // private host, go over the signed-in client.
    if (authority.kind == PbxAuthorityResult::Kind::missing) {
        if (!https && !decision.plainAllowed)
            co_return LinkUnavailable{LinkFailure::noCertificate};
        co_return signedInLink(decision);
    }
    const auto pin = certificatePin(authority.text);
    // Text that yields no pin cannot be stored as a trust, so it ends like a missing authority but
    // without the signed-in client as a way out.
    if (!pin)
        co_return LinkUnavailable{LinkFailure::noCertificate};
    // Learned from the PBX itself: kept, and marked as trusted on first use.
    PbxTrust learned{*pin, authority.text, true, std::nullopt};
    // Stored before the link is ready, so the next decision finds a trust and compares against
    // this pin instead of learning a new one.
    auto writing = decision.store->writeTrust(learned);
    co_await std::move(writing);
    co_return readyLink(decision, learned);
}

// The stored trust picks the path. Both paths take the decision by value, so their coroutine
// frames own what they use across the waits.
QCoro::Task<CollaborationLink> decideLink(LinkDecision decision)
{
    auto reading = decision.store->readTrust();
    const std::shared_ptr<const PbxTrust> stored = co_await std::move(reading);
    QCoro::Task<CollaborationLink> deciding =
        stored ? pinnedLink(decision, *stored) : firstLink(decision);
    co_return co_await std::move(deciding);
}

} // namespace

QString debugName(LinkFailure failure)
{
    // Any value but noCertificate gets the second name, so a new enum value needs a branch of its
    // own.
    return failure == LinkFailure::noCertificate ? QStringLiteral("LinkFailure.noCertificate")
                                                 : QStringLiteral("LinkFailure.certificateChanged");
}

// Callers should test this before reportRefused, which does not check it and maps every code other
// than certificateRejected to noCertificate.
bool isTransportRefusal(const ApiException &error)
{
    return error.code() == QLatin1String(apicodes::certificateRejected) ||
           error.code() == u"COLLABORATION_INSECURE_TRANSPORT";
}

CollaborationLinkController::CollaborationLinkController(
    ProviderContainer &container, std::optional<CollaborationLinkSession> session)
    : StateController<CollaborationLink>(LinkPending{})
    , m_container(container)
    , m_session(std::move(session))
{
    // With nobody signed in no trigger is connected, and the link stays pending for this
    // controller's whole life.
    if (!m_session)
        return;
    m_container.listen(this, appForegroundProvider, [this](bool was, bool now) {
        if (now && !was)
            retry();
    });
    m_lifecycle = m_container.read(appLifecycleProvider);
    // Recorded before connecting, so that a repeated resumed signal is not taken for a return to
    // the app.
    m_lifecycleState = m_lifecycle->state();
    connect(m_lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
        const bool resumed =
            state == AppLifecycleState::resumed && m_lifecycleState != AppLifecycleState::resumed;
        m_lifecycleState = state;
        if (resumed)
            retry();
    });
    connect(m_container.read(networkWatchProvider).get(), &NetworkWatch::changes, this,
            &CollaborationLinkController::retry);
    // Queued, so the first decision runs from the event loop after construction has finished. Qt
    // drops the call if the controller is destroyed first. An app started in the background waits
    // for a trigger instead.
    if (inForeground())
        QMetaObject::invokeMethod(this, &CollaborationLinkController::resolve,
                                  Qt::QueuedConnection);
}

CollaborationLinkController::~CollaborationLinkController() = default;

bool CollaborationLinkController::inForeground() const
{
    return m_container.read(appForegroundProvider)->state();
}

// Triggers judge pending and unavailable links again but leave a ready one alone; that one changes
// through reportRefused or a new session.
void CollaborationLinkController::retry()
{
    if (!isAlive() || std::holds_alternative<LinkReady>(state()))
        return;
    if (inForeground())
        resolve();
}

void CollaborationLinkController::resolve()
{
    // One decision runs at a time. A trigger that arrives meanwhile is dropped, not queued.
    if (m_deciding || !m_session || !isAlive())
        return;
    m_deciding = true;
    unawaited(resolveSteps(), ignoreTaskError);
}

QCoro::Task<void> CollaborationLinkController::resolveSteps()
{
    // Both checks are taken before the wait: self tells whether the object still exists, g whether
    // it may still publish. After the wait self has to be tested first, because even m_deciding is
    // a member.
    const AliveGuard g = guard();
    QPointer<CollaborationLinkController> self(this);
    // The callback goes into a client that may outlive the auth controller, so it holds a QPointer
    // and does nothing once that is gone.
    QPointer<AuthController> auth = m_container.read(authControllerProvider);
    LinkDecision decision{*m_session->session,
                          m_container.read(secureSessionStoreProvider),
                          m_container.read(pbxAuthorityFetcherProvider),
                          m_container.read(plainCollaborationAllowedProvider),
                          m_container.read(httpClientAdapterProvider),
                          m_container.read(authenticatedClientProvider),
                          [auth] {
                              if (auth)
                                  unawaited(auth->sessionRejected(), ignoreTaskError);
                          }};
    std::optional<CollaborationLink> result;
    auto deciding = decideLink(std::move(decision));
    try {
        result = co_await std::move(deciding);
    } catch (...) {
        // A failed storage, download or pin computation is no result; a retry follows.
    }
    if (!self)
        co_return;
    // Reached after a failure too, since the exception is caught above. Left set, it would block
    // every later resolve.
    m_deciding = false;
    if (!g)
        co_return;
    if (result)
        setState(*result);
    // Without a result the old state stays. If that state is unavailable, the timer still fires
    // but its callback finds no pending link and does nothing.
    if (!result || std::holds_alternative<LinkPending>(*result))
        scheduleRetry();
    else
        m_retryTimer.cancel();
}

void CollaborationLinkController::scheduleRetry()
{
    const auto clock = m_container.read(appClockProvider);
    m_retryTimer = clock->singleShot(m_container.read(collaborationLinkRetryDelayProvider), [this] {
        // Background retries are dropped, not renewed: the next trigger decides. An unavailable
        // link waits for a trigger too.
        if (std::holds_alternative<LinkPending>(state()) && inForeground())
            resolve();
    });
}

void CollaborationLinkController::stop()
{
    // The timer's callback holds a plain pointer to this controller, so it must not fire after
    // disposal.
    m_retryTimer.cancel();
    disconnect();
}

void CollaborationLinkController::reportRefused(const ApiException &error)
{
    // When several requests are refused together, the first moves the link out of ready and the
    // later ones are ignored, so the first reason stands.
    if (!std::holds_alternative<LinkReady>(state()))
        return;
    setState(LinkUnavailable{error.code() == QLatin1String(apicodes::certificateRejected)
                                 ? LinkFailure::certificateChanged
                                 : LinkFailure::noCertificate});
}

const Provider<std::optional<CollaborationLinkSession>>
    collaborationLinkSessionProvider([](Ref &ref) -> std::optional<CollaborationLinkSession> {
        const AuthState state = ref.watch(authControllerProvider);
        // resolveSteps dereferences the session pointer unchecked, so a signed-in state without a
        // session must count as nobody signed in.
        if (state.kind != AuthKind::signedIn || !state.session)
            return std::nullopt;
        CollaborationLinkSession session{state.session, std::nullopt, std::nullopt};
        // Just the pin and the public host are copied, so a change of the trust's authority text
        // or first-use mark alone leaves this value equal.
        if (state.trust) {
            session.pin = state.trust->tlsPin;
            session.publicHost = state.trust->publicHost;
        }
        return session;
    });

const ControllerProvider<CollaborationLinkController> collaborationLinkProvider([](Ref &ref) {
    auto controller = std::make_unique<CollaborationLinkController>(
        ref.container(), ref.watch(collaborationLinkSessionProvider));
    ref.endOnDispose(controller.get(), &CollaborationLinkController::stop);
    return controller;
});

// Null for a pending as well as an unavailable link, so users of the client have to handle having
// none.
const Provider<std::shared_ptr<ApiClient>>
    collaborationClientProvider([](Ref &ref) -> std::shared_ptr<ApiClient> {
        const CollaborationLink link = ref.watch(collaborationLinkProvider);
        const auto *ready = std::get_if<LinkReady>(&link);
        return ready ? ready->client : nullptr;
    });

const Provider<std::chrono::milliseconds> collaborationLinkRetryDelayProvider([](Ref &) {
    return std::chrono::milliseconds(15000);
});

const Provider<bool> plainCollaborationAllowedProvider([](Ref &ref) {
    return ref.watch(plainHttpAllowedProvider);
});

} // namespace halvestra
