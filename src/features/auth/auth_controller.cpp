/*
 * Runs the sign-in life of the app as one state that moves between loading, signed in, signed out
 * and offline. Operations are coroutines holding an AliveGuard: nextRequest() starts one that
 * supersedes those before it, guard() joins without superseding. After a suspension the guard is
 * checked before a state is set, so an overtaken operation ends quietly. New sessions are written
 * to the store before they are published. The authenticated client is derived from the state and
 * reports rejected tokens and certificates back to the controller, which closes the loop.
 */
#include "features/auth/auth_controller.h"

#include "features/auth/account_api.h"
#include "features/auth/push_registrations.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/link/pbx_link_providers.h"
#include "platform/session/secure_session_store.h"
#include "runtime/async/unawaited.h"
#include "runtime/storage/secure_key_value_storage.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace halvestra {

// sessionEnded is true when the PBX rejected the session and false when the user left or no
// session was stored.
AuthState AuthState::signedOut(bool sessionEnded)
{
    AuthState state;
    state.kind = AuthKind::signedOut;
    state.sessionEnded = sessionEnded;
    return state;
}

// An empty failure means offline without a specific cause to show.
AuthState AuthState::offline(std::optional<PbxLinkFailure> failure)
{
    AuthState state;
    state.kind = AuthKind::offline;
    state.failure = failure;
    return state;
}

AuthState AuthState::signedIn(std::shared_ptr<const StoredSession> session,
                              std::shared_ptr<const MobileIdentity> identity,
                              std::shared_ptr<const PbxTrust> trust)
{
    AuthState state;
    state.kind = AuthKind::signedIn;
    state.session = std::move(session);
    state.identity = std::move(identity);
    state.trust = std::move(trust);
    return state;
}

// Rebuilt from the session's address and the trust kept beside it. In states without a session the
// address is empty.
PbxLink AuthState::link() const
{
    return PbxLink{session ? session->apiUrl : QString(), trust};
}

namespace {

// The token is copied into the client for its whole life, so another session needs another client.
// An adapter override takes precedence over the link's own adapter.
std::shared_ptr<ApiClient> makeClient(const PbxLink &link, const QString &token,
                                      std::shared_ptr<const HttpAdapter> adapterOverride,
                                      ApiClientCallbacks callbacks = {})
{
    TokenSource source = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
    return std::make_shared<ApiClient>(link.baseUrl,
                                       adapterOverride ? adapterOverride : link.adapter(), source,
                                       std::move(callbacks));
}

} // namespace

// The restore starts from the event loop, after construction has finished, and the state stays
// loading until then. With this as context the timer is dropped if the controller dies first.
AuthController::AuthController(ProviderContainer &container)
    : StateController<AuthState>(AuthState::loading())
    , m_container(container)
{
    // A failed restore already shows itself as state, so nothing more is done with the error.
    QTimer::singleShot(0, this, [this] { unawaited(restore(), ignoreTaskError); });
}

std::shared_ptr<SecureSessionStore> AuthController::store() const
{
    return m_container.read(secureSessionStoreProvider);
}

std::shared_ptr<const PbxLinkResolver> AuthController::resolver() const
{
    return m_container.read(pbxLinkResolverProvider);
}

// Built without callbacks, so a 401 on a check or a logout is handled by the calling operation and
// does not start a second session end on the side.
std::shared_ptr<ApiClient> AuthController::client(const PbxLink &link, const QString &token) const
{
    return makeClient(link, token, m_container.read(httpClientAdapterProvider));
}

// Not awaited, and a failed write is ignored: the cache just lets a later start show the identity
// before the PBX has answered.
void AuthController::cacheIdentity(const std::shared_ptr<const MobileIdentity> &identity)
{
    unawaited(store()->writeIdentity(QString::fromUtf8(identity->toJson().toJson())),
              ignoreTaskError);
}

// An unreadable store, broken JSON or a record that no longer parses all count as no cache, so the
// restore goes on without it.
QCoro::Task<std::shared_ptr<const MobileIdentity>> AuthController::readCachedIdentity()
{
    auto sessionStore = store();
    try {
        const std::optional<QString> text = co_await sessionStore->readIdentity();
        if (!text)
            co_return std::shared_ptr<const MobileIdentity>();
        co_return std::make_shared<const MobileIdentity>(
            MobileIdentity::fromJson(decodeJsonBody(text->toUtf8())));
    } catch (...) {
        co_return std::shared_ptr<const MobileIdentity>();
    }
}

// The callable is copied to a local before the await, so nothing of the container is needed while
// the wipe runs.
QCoro::Task<void> AuthController::wipeCollaboration()
{
    if (!isAlive())
        co_return;
    const CollaborationWipe wipe = m_container.read(collaborationWipeProvider);
    try {
        co_await wipe();
    } catch (...) {
        // The wipe never fails an operation.
    }
}

// Publishes loading, then leaves the outcome to restoreSteps. What is thrown there is kept until
// the state is set and then passed on, even if a newer request has taken over and the state was
// left alone.
QCoro::Task<void> AuthController::restore()
{
    AliveGuard g = nextRequest();
    setState(AuthState::loading());
    std::exception_ptr unexpected;
    try {
        co_await restoreSteps(g);
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (unexpected) {
        // An unexpected error must not leave the splash up for good; offline offers "Try again".
        if (g)
            setState(AuthState::offline(std::nullopt));
        std::rethrow_exception(unexpected);
    }
}

// Reads the stored session, settles the link to its PBX, shows the cached identity if there is one
// and lastly asks the PBX whether the token still holds. Each step can end the restore with a
// state of its own.
QCoro::Task<void> AuthController::restoreSteps(AliveGuard g)
{
    auto sessionStore = store();
    auto linkResolver = resolver();
    std::optional<StartupSession> stored;
    bool unreadable = false;
    // Named, and the task made in a statement of its own: GCC 12 destroys temporaries inside a
    // co_await expression (here the argument copies of the store and the callable) twice.
    const std::function<bool()> stillWanted = [g] { return bool(g); };
    const auto retryDelay = m_container.read(secureStorageRetryDelayProvider);
    try {
        auto reading = readStoredSessionAtStartup(sessionStore, stillWanted, retryDelay);
        stored = co_await std::move(reading);
    } catch (const SecureStorageUnavailableException &) {
        unreadable = true;
    }
    if (!g)
        co_return;
    // Offline and not signed out: the storage could not be read, so a session may still be in it,
    // and nothing is cleared.
    if (unreadable) {
        setState(AuthState::offline(std::nullopt));
        co_return;
    }
    if (!stored) {
        setState(AuthState::signedOut(false));
        co_return;
    }
    const auto session = stored->session;
    const auto link = linkResolver->known(session->apiUrl, stored->trust);
    // An address that gives no known link, or one with a different base URL, has to be resolved
    // over the network and the session stored again under the new address.
    if (!link || link->baseUrl != session->apiUrl) {
        co_await upgrade(g, session, stored->trust);
        co_return;
    }
    const auto cached = co_await readCachedIdentity();
    if (!g)
        co_return;
    // A link that is neither pinned nor plain may have a gateway pin to learn. A failure here
    // shows offline even with a cached identity; an empty result means the link is used as it is.
    if (!link->isPinned() && !link->isPlain()) {
        std::optional<PbxLink> learned;
        bool failed = false;
        try {
            learned = co_await linkResolver->learnGatewayLink(session->apiUrl);
        } catch (const PbxLinkException &) {
            failed = true;
        }
        if (!g)
            co_return;
        if (failed) {
            setState(AuthState::offline(std::nullopt));
            co_return;
        }
        if (learned) {
            co_await adoptGatewayPin(g, session, *learned, cached);
            co_return;
        }
    }
    // Shows the user as signed in before the PBX has answered. From here on the state can change
    // while the check is pending.
    if (cached)
        setState(AuthState::signedIn(session, cached, link->trust));

    const SessionCheck check = co_await checkSession(*link, session->accessToken);
    if (!g)
        co_return;
    if (const std::optional<ApiException> &failure = check.apiFailure) {
        // The order matters. A rejected token ends the session and a rejected gateway certificate
        // goes offline, both despite a cached identity. Other failures, such as an unanswered
        // request, leave the cached sign-in standing and show offline just when there was no
        // cache.
        if (failure->statusCode() == 401) {
            co_await sessionRejected();
        } else if (link->isGatewayPinned() && failure->isCertificateRejected()) {
            setState(AuthState::offline(PbxLinkFailure::gatewayCertificateRejected));
        } else if (!cached) {
            setState(AuthState::offline(link->isPinned() && failure->isCertificateRejected()
                                            ? std::optional(PbxLinkFailure::certificateRejected)
                                            : std::nullopt));
        }
        co_return;
    }
    // The answer is applied only while the session shown from the cache is still the current one.
    // Sessions are compared as pointers, so an equal copy does not count.
    if (cached && !(state().kind == AuthKind::signedIn && state().session == session))
        co_return;
    setState(AuthState::signedIn(session, check.identity, link->trust));
    cacheIdentity(check.identity);
}

// Turns an ApiException into values, so callers can await and branch outside a handler. Either
// identity or apiFailure is set; linkFailure comes on top of apiFailure when the link explains the
// error.
QCoro::Task<AuthController::SessionCheck> AuthController::checkSession(PbxLink link,
                                                                       QString accessToken) const
{
    SessionCheck check;
    try {
        AccountApi account(client(link, accessToken));
        check.identity = co_await account.session();
    } catch (const ApiException &e) {
        check.apiFailure = e;
        check.linkFailure = linkFailureOf(link, e);
    }
    co_return check;
}

// Moves a stored session to the address its PBX resolves to now. The trust is saved once the link
// is resolved, but the session keeps its old stored address until the PBX has accepted the token
// at the new one.
QCoro::Task<void> AuthController::upgrade(AliveGuard g,
                                          std::shared_ptr<const StoredSession> session,
                                          std::shared_ptr<const PbxTrust> trust)
{
    auto sessionStore = store();
    std::optional<PbxLink> link;
    std::optional<PbxLinkFailure> linkFailure;
    try {
        link = co_await resolver()->resolve(session->apiUrl, trust);
    } catch (const PbxLinkException &e) {
        linkFailure = e.failure();
    }
    if (!g)
        co_return;
    if (linkFailure) {
        // Plain unreachability is shown as offline without a cause; other link failures keep
        // theirs.
        setState(AuthState::offline(*linkFailure == PbxLinkFailure::unreachable ? std::nullopt
                                                                                : linkFailure));
        co_return;
    }
    if (link->trust)
        co_await sessionStore->writeTrust(*link->trust);
    if (!g)
        co_return;

    const SessionCheck check = co_await checkSession(*link, session->accessToken);
    if (!g)
        co_return;
    // Tested before apiFailure, which is set in this case too: the other way round the specific
    // cause would be lost.
    if (check.linkFailure) {
        setState(AuthState::offline(check.linkFailure));
        co_return;
    }
    if (check.apiFailure) {
        if (check.apiFailure->statusCode() == 401)
            co_await sessionRejected();
        else
            setState(AuthState::offline(std::nullopt));
        co_return;
    }
    // Only the address changes; the token stays the same.
    const auto moved =
        std::make_shared<const StoredSession>(StoredSession{link->baseUrl, session->accessToken});
    // Written before the state is set, so a published session is also one that the next start
    // finds.
    co_await sessionStore->write(*moved);
    if (!g)
        co_return;
    setState(AuthState::signedIn(moved, check.identity, link->trust));
    cacheIdentity(check.identity);
}

// Saves a newly learned gateway pin and checks the session over the pinned link. link.trust must
// be set, as it is dereferenced at once. The identity may be null when nothing was cached.
QCoro::Task<void> AuthController::adoptGatewayPin(AliveGuard g,
                                                  std::shared_ptr<const StoredSession> session,
                                                  PbxLink link,
                                                  std::shared_ptr<const MobileIdentity> identity)
{
    co_await store()->writeTrust(*link.trust);
    if (!g)
        co_return;
    const SessionCheck check = co_await checkSession(link, session->accessToken);
    if (!g)
        co_return;
    if (const std::optional<PbxLinkFailure> &linkFailure = check.linkFailure) {
        // HTTPS not being reachable says nothing against the session, so a known identity stays
        // signed in with the new pin. Other link failures go offline whether or not an identity is
        // known.
        if (identity && *linkFailure == PbxLinkFailure::httpsUnreachable)
            setState(AuthState::signedIn(session, identity, link.trust));
        else
            setState(AuthState::offline(linkFailure));
        co_return;
    }
    if (check.apiFailure) {
        if (check.apiFailure->statusCode() == 401)
            co_await sessionRejected();
        else if (identity)
            setState(AuthState::signedIn(session, identity, link.trust));
        else
            setState(AuthState::offline(std::nullopt));
        co_return;
    }
    setState(AuthState::signedIn(session, check.identity, link.trust));
    cacheIdentity(check.identity);
}

// Finds the token that a new sign-in replaces. It is returned only for the same PBX address, so
// one PBX's token is not sent to another. When not signed in, for instance offline, the stored
// session is consulted, and an unreadable store counts as no token.
QCoro::Task<std::optional<QString>> AuthController::previousAccessToken(PbxLink link)
{
    std::shared_ptr<const StoredSession> session;
    if (state().kind == AuthKind::signedIn) {
        session = state().session;
    } else {
        auto sessionStore = store();
        try {
            session = co_await sessionStore->read();
        } catch (...) {
            session = nullptr;
        }
    }
    if (session && samePbxAddress(session->apiUrl, link.baseUrl))
        co_return session->accessToken;
    co_return std::nullopt;
}

// Uses guard() and not nextRequest(), so a failed attempt supersedes nothing; accept does that
// once the PBX has agreed.
QCoro::Task<void> AuthController::login(PbxLink link, QString number, QString password)
{
    const AliveGuard g = guard();
    const DeviceIdentitySource makeIdentity = m_container.read(deviceIdentityProvider);
    const ConnectApiFactory factory = m_container.read(connectApiFactoryProvider);
    // Named, not temporaries inside the co_await expression (see restoreSteps).
    const SignInRequest request = [number, password](ConnectApi &connect,
                                                     const DeviceIdentity &device,
                                                     const std::optional<QString> &previous) {
        return connect.login(number, password, device, previous);
    };
    co_await signIn(g, link, makeIdentity, factory, request);
}

// The providers are read before the first suspension, because the controller may be gone
// afterwards. Access to the local network is awaited before the address is resolved, which is the
// first contact with it.
QCoro::Task<void> AuthController::pair(QString address, QString token, std::optional<QString> pin)
{
    const AliveGuard g = guard();
    const auto gate = m_container.read(localNetworkGateProvider);
    const auto linkResolver = resolver();
    const DeviceIdentitySource makeIdentity = m_container.read(deviceIdentityProvider);
    const ConnectApiFactory factory = m_container.read(connectApiFactoryProvider);
    co_await gate->waitForAccess(address);
    std::shared_ptr<const PbxTrust> check;
    // Without a pin resolve receives a null trust.
    if (pin)
        check = std::make_shared<const PbxTrust>(PbxTrust{*pin, std::nullopt, false, std::nullopt});
    const PbxLink link = co_await linkResolver->resolve(address, check);
    if (!g)
        co_return;
    // Named, not temporaries inside the co_await expression (see restoreSteps).
    const SignInRequest request = [token](ConnectApi &connect, const DeviceIdentity &device,
                                          const std::optional<QString> &previous) {
        return connect.pair(token, device, previous);
    };
    co_await signIn(g, link, makeIdentity, factory, request);
}

// The part that login and pair share; request holds the difference. The reference parameters point
// into the callers' coroutine frames, which live until this task has finished, so a caller must
// await it and not let it run on its own.
QCoro::Task<void> AuthController::signIn(
    AliveGuard g, PbxLink link, const std::function<QCoro::Task<DeviceIdentity>()> &makeIdentity,
    const std::function<std::shared_ptr<ConnectApi>(const PbxLink &)> &connectApiFor,
    const SignInRequest &request)
{
    const DeviceIdentity device = co_await makeIdentity();
    if (!g)
        co_return;
    const std::optional<QString> previous = co_await previousAccessToken(link);
    if (!g)
        co_return;
    auto connect = connectApiFor(link);
    // Captures everything by value, including connect, so the ConnectApi lives as long as the
    // callable and can serve repeated calls.
    const auto call = [connect, request, device, previous] {
        return request(*connect, device, previous);
    };
    DeviceSession answer = co_await overPbxLink(link, call);
    if (!g)
        co_return;
    co_await accept(link, answer);
}

// Removes the traces of the previous session before the new one is stored and published: push
// registration, the forget steps, collaboration data and the old trust. The hooks are read up
// front, while the controller surely exists.
QCoro::Task<void> AuthController::accept(PbxLink link, DeviceSession answer)
{
    // The accepted session replaces whatever was being restored or ended.
    const AliveGuard g = nextRequest();
    auto sessionStore = store();
    const auto push = m_container.read(pushRegistrationProvider);
    const QList<SessionStep> forget = m_container.read(sessionHooksProvider).forget;
    co_await push->forget();
    for (const SessionStep &step : forget)
        co_await step();
    // Asks for the owner and not for the full guard: the wipe needs a living controller but is
    // still due when a newer request has taken over.
    if (g.ownerExists())
        co_await wipeCollaboration();
    // Cleared first because a link without trust writes nothing, and the pin of the previous PBX
    // would otherwise stay beside the new session.
    co_await sessionStore->clearTrust();
    if (link.trust)
        co_await sessionStore->writeTrust(*link.trust);
    const auto session =
        std::make_shared<const StoredSession>(StoredSession{link.baseUrl, answer.accessToken});
    co_await sessionStore->write(*session);
    if (!g)
        co_return;
    setState(AuthState::signedIn(session, answer.identity, link.trust));
    cacheIdentity(answer.identity);
}

// Superseding at the start keeps a pending restore from signing the user in again after the store
// is cleared.
QCoro::Task<void> AuthController::logout()
{
    const AliveGuard g = nextRequest();
    auto sessionStore = store();
    if (state().kind == AuthKind::signedIn) {
        // A copy, since the state can change while the request is pending.
        const AuthState current = state();
        try {
            AccountApi account(client(current.link(), current.session->accessToken));
            co_await account.logout();
        } catch (const ApiException &) {
            // Sign-out never waits for the PBX to agree.
        }
    }
    co_await sessionStore->clear();
    if (!g)
        co_return;
    setState(AuthState::signedOut(false));
    // Comes last and swallows its own errors, so a failing wipe cannot hold back the signed-out
    // state.
    co_await wipeCollaboration();
}

// The local half of logout. The PBX is not told, because it either knows already, after a
// disconnect, or has itself rejected the token.
QCoro::Task<void> AuthController::endSession(bool sessionEnded)
{
    const AliveGuard g = nextRequest();
    auto sessionStore = store();
    co_await sessionStore->clear();
    if (!g)
        co_return;
    setState(AuthState::signedOut(sessionEnded));
    co_await wipeCollaboration();
}

QCoro::Task<void> AuthController::sessionRevokedByUser()
{
    return endSession(false);
}

// Reached from a 401 during restore, upgrade or pin adoption and from the authenticated client's
// callback.
QCoro::Task<void> AuthController::sessionRejected()
{
    return endSession(true);
}

// Ignored unless signed in, so an answer that arrives after sign-out cannot bring the session
// back. The session pointer is kept, which lets a running restore still recognise its session.
void AuthController::updateIdentity(std::shared_ptr<const MobileIdentity> identity)
{
    if (state().kind != AuthKind::signedIn)
        return;
    setState(AuthState::signedIn(state().session, identity, state().trust));
    cacheIdentity(identity);
}

// Looks for a gateway pin after a certificate was rejected. If none is learned or learning fails,
// the user stays signed in as before. The flag keeps several failing requests from starting
// parallel rechecks.
QCoro::Task<void> AuthController::recheckGatewayLink()
{
    if (m_recheckingGateway || state().kind != AuthKind::signedIn)
        co_return;
    const AuthState remembered = state();
    const PbxLink link = remembered.link();
    if (link.isPinned() || link.isPlain())
        co_return;
    const AliveGuard g = guard();
    m_recheckingGateway = true;
    std::exception_ptr unexpected;
    try {
        std::optional<PbxLink> learned;
        bool failed = false;
        try {
            learned = co_await resolver()->learnGatewayLink(remembered.session->apiUrl);
        } catch (const PbxLinkException &) {
            failed = true;
        }
        // The pin belongs to the remembered session, so it is adopted only if the state has not
        // changed while learning.
        if (!failed && learned && g && state() == remembered) {
            const AliveGuard adopting = nextRequest();
            co_await adoptGatewayPin(adopting, remembered.session, *learned, remembered.identity);
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Taking over with nextRequest() has made g stale even on success, so testing g itself would
    // leave the flag set and block later rechecks. Only the controller's existence matters here.
    if (g.ownerExists())
        m_recheckingGateway = false;
    if (unexpected)
        std::rethrow_exception(unexpected);
}

// Scheme and host are compared without case, the path with case. Blank, invalid or hostless
// addresses match nothing, not even themselves.
bool samePbxAddress(const QString &a, const QString &b)
{
    const QUrl first(a.trimmed(), QUrl::StrictMode);
    const QUrl second(b.trimmed(), QUrl::StrictMode);
    if (!first.isValid() || !second.isValid() || first.host().isEmpty())
        return false;
    const auto portOf = [](const QUrl &url) {
        // A missing port counts as the scheme's default, so an https address without a port equals
        // the same one with 443. Other schemes give -1.
        return url.port(url.scheme().toLower() == u"http"
                            ? 80
                            : (url.scheme().toLower() == u"https" ? 443 : -1));
    };
    // Makes "/" equal to an empty path and "/pbx//" equal to "/pbx".
    static const QRegularExpression trailing(QStringLiteral("/+$"));
    QString firstPath = first.path();
    QString secondPath = second.path();
    firstPath.remove(trailing);
    secondPath.remove(trailing);
    return first.scheme().compare(second.scheme(), Qt::CaseInsensitive) == 0 &&
           first.host().compare(second.host(), Qt::CaseInsensitive) == 0 &&
           portOf(first) == portOf(second) && firstPath == secondPath;
}

const ControllerProvider<AuthController> authControllerProvider([](Ref &ref) {
    return std::make_unique<AuthController>(ref.container());
});

// The client for the current session, or null when nobody is signed in. Watching the auth state
// replaces the client along with the session, so the token captured in it does not outlive its use
// here.
const Provider<std::shared_ptr<ApiClient>>
    authenticatedClientProvider([](Ref &ref) -> std::shared_ptr<ApiClient> {
        const AuthState state = ref.watch(authControllerProvider);
        // Watched before the first early return, so the provider depends on all three values
        // whichever way it leaves.
        const bool plainAllowed = ref.watch(plainHttpAllowedProvider);
        const auto adapter = ref.watch(httpClientAdapterProvider);
        if (state.kind != AuthKind::signedIn)
            return nullptr;
        const PbxLink link = state.link();
        // A plain HTTP link yields no client unless permitted, even though the state says signed
        // in.
        if (link.isPlain() && !plainAllowed)
            return nullptr;
        // The callbacks live in the client, which its users may hold longer than the controller
        // exists, hence the weak pointer and the check in each callback.
        QPointer<AuthController> controller = ref.read(authControllerProvider);
        ApiClientCallbacks callbacks;
        callbacks.onUnauthorized = [controller] {
            if (controller)
                unawaited(controller->sessionRejected(), ignoreTaskError);
        };
        callbacks.onCertificateRejected = [controller] {
            if (controller)
                unawaited(controller->recheckGatewayLink(), ignoreTaskError);
        };
        return makeClient(link, state.session->accessToken, adapter, std::move(callbacks));
    });

} // namespace halvestra
