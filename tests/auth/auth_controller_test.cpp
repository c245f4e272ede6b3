/*
 * Drives the sign-in controller against a fake PBX on loopback and compares three things: the
 * controller's state, the keys left in secure storage and the requests the PBX received. A restart
 * is simulated by building a new provider container over the same in-memory storage, so what one
 * run stored is what the next one restores. Tests edit that storage between runs to set up old,
 * missing or contradictory keys. Much of the work finishes after a call returns, so results are
 * polled with a time limit, and held PBX answers let the tests fix the order in which competing
 * operations end.
 */
#include "features/auth/account_api.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/auth/push_registrations.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/link/pbx_link_providers.h"
#include "platform/session/secure_session_store.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString kApiUrl = QStringLiteral("halvestra.session.api_url");
const QString kToken = QStringLiteral("halvestra.session.access_token");
const QString kIdentity = QStringLiteral("halvestra.session.identity");
const QString kPin = QStringLiteral("halvestra.session.tls_pin");
const QString kAuthority = QStringLiteral("halvestra.session.tls_authority");
const QString kFirstUse = QStringLiteral("halvestra.session.tls_first_use");

// A storage whose reads break in a way the session store does not expect.
class BrokenStorage final : public SecureKeyValueStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw std::logic_error("broken storage");
        // Not reached, but its presence makes the function a coroutine, so the exception surfaces
        // when the task is awaited and not at the call itself.
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

// A gateway support host answering from the test.
class ScriptedGatewayFetcher final : public PbxGatewayAuthorityFetcher
{
public:
    QCoro::Task<PbxAuthorityResult> fetch(QString) const override
    {
        // Counted per fetch, so a test can tell a repeated lookup from one that was shared or
        // skipped.
        ++*calls;
        co_return *result;
    }
    // Held through pointers because fetch() is const and the container sees the fetcher as const.
    // The test can still read the count and swap the result while a run is using it.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<PbxAuthorityResult> result =
        std::make_shared<PbxAuthorityResult>(PbxAuthorityResult::missing());
};

} // namespace

class AuthControllerTest : public ::testing::Test
{
protected:
    FakePbx pbx;
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    std::unique_ptr<ProviderContainer> container;
    // Counts runs of the collaboration wipe, which start() replaces with a counter. It carries
    // over from run to run unless a test resets it.
    int wipes = 0;
    std::vector<ProviderOverride> extra; // added to every run's overrides

    // Port 0 would mean the fake server is not listening, and later failures would then look like
    // link problems.
    void SetUp() override { ASSERT_NE(pbx.server().port(), 0); }
    // Ends the run while the PBX, the storage and the wipe counter are still alive; the wipe
    // override captures this fixture.
    void TearDown() override { container.reset(); }

    // A new run of the application over the same secure storage.
    AuthController *start(std::shared_ptr<SecureKeyValueStorage> over = nullptr,
                          std::shared_ptr<const PbxGatewayAuthorityFetcher> gateway = nullptr)
    {
        // The previous run ends before the next is built, so two runs do not work on the same
        // storage side by side. Callers go on with the returned controller, not with one from an
        // earlier start().
        container.reset();
        AuthorityDownloadLimits limits;
        limits.timeout = 3s;
        limits.httpPort = 9; // nothing listens there on loopback
        limits.httpsPort = 9;
        std::vector<ProviderOverride> overrides{
            secureKeyValueStorageProvider.overrideWithValue(over ? over : storage),
            secureStorageRetryDelayProvider.overrideWithValue(1ms),
            pbxAuthorityFetcherProvider.overrideWithValue(
                std::make_shared<const HttpPbxAuthorityFetcher>(limits)),
            pbxGatewayAuthorityFetcherProvider.overrideWithValue(gateway),
            deviceIdentityProvider.overrideWithValue([]() -> QCoro::Task<DeviceIdentity> {
                co_return DeviceIdentity{QStringLiteral("Test desk"), DevicePlatform::macos,
                                         QStringLiteral("0.1.0")};
            }),
            collaborationWipeProvider.overrideWithValue([this]() -> QCoro::Task<void> {
                ++wipes;
                co_return;
            }),
        };
        for (const ProviderOverride &o : extra)
            overrides.push_back(o);
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        return container->read(authControllerProvider);
    }

    AuthState settled(AuthController *auth)
    {
        // A timeout is recorded as a failure but does not stop the test, so the returned state can
        // still be loading.
        EXPECT_TRUE(waitUntil([&] { return auth->state().kind != AuthKind::loading; }, 10s));
        return auth->state();
    }

    // Signs in by pairing and returns the controller of that run.
    AuthController *paired()
    {
        // The PBX has to know the code before pair() sends it. Waiting for the first restore to
        // settle keeps it from competing with the pairing.
        pbx.pairingCodes.insert(QStringLiteral("code-1"), FakePbx::PairingCode::valid);
        AuthController *auth = start();
        settled(auth);
        runSync(auth->pair(pbx.apiUrl(), QStringLiteral("code-1"), std::nullopt));
        return auth;
    }
};

TEST_F(AuthControllerTest, WholeRoadPairRestartAndRejection)
{
    AuthController *auth = start();
    // Restoring has not finished when the controller is handed out, even with empty storage.
    EXPECT_EQ(auth->state().kind, AuthKind::loading);
    EXPECT_EQ(settled(auth), AuthState::signedOut(false));
    // With no stored address there is nothing to check, so the start stays off the network.
    EXPECT_TRUE(pbx.server().requests().isEmpty());

    pbx.pairingCodes.insert(QStringLiteral("code-1"), FakePbx::PairingCode::valid);
    runSync(auth->pair(pbx.apiUrl(), QStringLiteral("code-1"), std::nullopt));
    ASSERT_EQ(auth->state().kind, AuthKind::signedIn);
    EXPECT_EQ(auth->state().identity->id, QStringLiteral("101"));
    // No pin was passed to pair(), so the CA was accepted on first contact, and that fact is
    // stored next to the pin.
    EXPECT_TRUE(auth->state().trust->firstUse);
    EXPECT_EQ(storage->values.value(kApiUrl), pbx.apiUrl());
    EXPECT_EQ(storage->values.value(kToken), QStringLiteral("token-1"));
    // The pin is taken from the CA certificate, not from the server's own one.
    EXPECT_EQ(storage->values.value(kPin), *certificatePin(TestPki::instance().caA.pem()));
    EXPECT_EQ(storage->values.value(kFirstUse), QStringLiteral("true"));
    // Waited for, unlike the keys above: the identity may be written after pair() has finished.
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    EXPECT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/pair")).last().jsonKeys(),
              (QStringList{"token", "deviceName", "platform", "appVersion"}));
    EXPECT_EQ(wipes, 1);
    EXPECT_TRUE(storage->calls.contains(QStringLiteral("delete halvestra.push.synced_token")));

    // A new run with the same storage: restored and signed in, the session checked with the PBX.
    pbx.server().clearRequests();
    auth = start();
    EXPECT_EQ(settled(auth).kind, AuthKind::signedIn);
    // The state can be signed in before this request arrives, because the cached identity is
    // enough to show the session.
    EXPECT_TRUE(waitUntil([&] {
        return !pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty();
    }));
    EXPECT_EQ(pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/session"))
                  .first()
                  .header("authorization"),
              QByteArray("Bearer token-1"));

    // The PBX ends the session: the signed-in client's 401 signs out and clears the keys.
    pbx.rejectSessions = true;
    std::shared_ptr<ApiClient> client = container->read(authenticatedClientProvider);
    ASSERT_NE(client, nullptr);
    // The 401 has two effects: the caller gets the exception, and the controller signs out on its
    // own, which is why the state is waited for.
    EXPECT_THROW(runSync(AccountApi(client).devices()), ApiException);
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::signedOut; }));
    // Set because the PBX ended the session. A logout by the user leaves it false.
    EXPECT_TRUE(auth->state().sessionEnded);
    EXPECT_TRUE(waitUntil([&] { return storage->values.isEmpty(); }));
    EXPECT_EQ(container->read(authenticatedClientProvider), nullptr);
}

TEST_F(AuthControllerTest, LoginSendsThePreviousTokenOnlyToTheSamePbx)
{
    AuthController *auth = start();
    settled(auth);
    const PbxLink link = runSync(container->read(pbxLinkResolverProvider)->resolve(pbx.apiUrl()));
    runSync(auth->login(link, QStringLiteral("101"), QStringLiteral("app-password")));
    ASSERT_EQ(auth->state().kind, AuthKind::signedIn);
    // A first sign-in has no earlier session, so previousAccessToken is absent from the keys.
    EXPECT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/login")).last().jsonKeys(),
              (QStringList{"number", "password", "deviceName", "platform", "appVersion"}));

    // Signed in to this PBX: the next sign-in carries the previous token.
    runSync(auth->login(link, QStringLiteral("101"), QStringLiteral("app-password")));
    const QJsonObject second =
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/login")).last().json().toObject();
    EXPECT_EQ(second.value(QStringLiteral("previousAccessToken")).toString(),
              QStringLiteral("token-1"));

    // Wrong password: the caller hears it, nothing changes.
    const AuthState before = auth->state();
    EXPECT_THROW(runSync(auth->login(link, QStringLiteral("101"), QStringLiteral("wrong"))),
                 ApiException);
    // The failed attempt leaves the whole state as it was, including the session from the sign-in
    // before.
    EXPECT_EQ(auth->state(), before);

    // Another PBX (here: the same one under another host name) gets no previous token.
    PbxLink other = link;
    // Reaches the same server, but the address differs in its host name. The comparison goes by
    // address, so the old token stays behind.
    other.baseUrl = pbx.apiUrl(QStringLiteral("localhost"));
    runSync(auth->login(other, QStringLiteral("101"), QStringLiteral("app-password")));
    EXPECT_FALSE(pbx.server()
                     .requestsTo(QStringLiteral("/api/v1/mobile/login"))
                     .last()
                     .json()
                     .toObject()
                     .contains(QStringLiteral("previousAccessToken")));

    EXPECT_TRUE(samePbxAddress(QStringLiteral(" HTTPS://PBX.lan:443/api// "),
                               QStringLiteral("https://pbx.lan/api")));
    EXPECT_FALSE(samePbxAddress(QStringLiteral("https://pbx.lan/api"),
                                QStringLiteral("http://pbx.lan/api")));
    EXPECT_FALSE(samePbxAddress(QStringLiteral("https://pbx.lan/api"),
                                QStringLiteral("https://pbx2.lan/api")));
    EXPECT_FALSE(samePbxAddress(QStringLiteral("https://pbx.lan:8443/api"),
                                QStringLiteral("https://pbx.lan/api")));
}

TEST_F(AuthControllerTest, RestartWhileThePbxIsDown)
{
    paired();
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    pbx.down = true;

    // With a cached identity the device stays signed in.
    AuthController *auth = start();
    EXPECT_EQ(settled(auth).kind, AuthKind::signedIn);
    EXPECT_EQ(auth->state().identity->label, pbx.subscriber.label);
    // A PBX that is down still records what it was asked, so this shows that the check was made
    // and not skipped.
    EXPECT_TRUE(waitUntil([&] {
        return !pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty();
    }));
    // Gives the controller a turn to handle the failed check. Without it the next line could pass
    // merely because the failure had not been seen yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(auth->state().kind, AuthKind::signedIn);

    // Without one it is offline, with no particular trust problem.
    storage->values.remove(kIdentity);
    // With the token but no identity there is nobody to show as signed in, so an unanswered check
    // leads to offline instead.
    auth = start();
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }));
    EXPECT_EQ(auth->state().failure, std::nullopt);
}

TEST_F(AuthControllerTest, LogoutTellsThePbxAndStillSignsOutWhenItIsDown)
{
    AuthController *auth = paired();
    runSync(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    EXPECT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/logout")).size(), 1);
    // The PBX dropped the session as well, so the logout did more than clear the local keys.
    EXPECT_TRUE(pbx.sessions.isEmpty());

    pbx.pairingCodes.insert(QStringLiteral("code-2"), FakePbx::PairingCode::valid);
    runSync(auth->pair(pbx.apiUrl(), QStringLiteral("code-2"), std::nullopt));
    pbx.down = true;
    // Completes without throwing although the PBX cannot confirm; the local sign-out does not
    // depend on its answer.
    runSync(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    EXPECT_TRUE(waitUntil([&] { return storage->values.isEmpty(); }));
}

TEST_F(AuthControllerTest, ChangedCertificate)
{
    paired();
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    // Taken once the identity has arrived, so that the last part can return to a complete
    // signed-in storage.
    const QMap<QString, QString> signedInKeys = storage->values;

    // The PBX now shows a certificate of another CA: the pinned link refuses it.
    FakePbx replaced(TestPki::instance().leafB);
    // The replacement knows the same sessions and devices, so the old token would be good there.
    // What is left to fail is the certificate.
    replaced.sessions = pbx.sessions;
    replaced.devices = pbx.devices;
    const QString newUrl = replaced.apiUrl();
    // The second fake server has its own address; the stored one would still lead to the first.
    storage->values.insert(kApiUrl, newUrl);
    AuthController *auth = start();
    EXPECT_EQ(settled(auth).kind, AuthKind::signedIn); // the cached identity is kept
    storage->values.remove(kIdentity);
    auth = start();
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }));
    // Here the stored CA still fits its pin, and the server's certificate simply does not chain to
    // it. That is reported as rejected, not as changed.
    EXPECT_EQ(auth->state().failure, PbxLinkFailure::certificateRejected);
    // The link was refused before the session request went out, so the token did not reach the
    // other server.
    EXPECT_TRUE(replaced.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).isEmpty());

    // A stored CA that no longer hashes to its pin, and a PBX serving another CA: changed.
    storage->values = signedInKeys;
    storage->values.insert(kApiUrl, newUrl);
    // The stored certificate is now CA B while the stored pin still belongs to CA A, so the pair
    // contradicts itself.
    storage->values.insert(kAuthority, TestPki::instance().caB.pem());
    // The PBX hands out CA B too, so fetching the authority again cannot bring back one that fits
    // the pin.
    replaced.authorityPem = TestPki::instance().caB.certificatePem;
    auth = start();
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }));
    EXPECT_EQ(auth->state().failure, PbxLinkFailure::certificateChanged);
    EXPECT_EQ(storage->values.value(kToken),
              QStringLiteral("token-1")); // "Try again" can repeat the check
}

TEST_F(AuthControllerTest, PairingPinMustMatch)
{
    AuthController *auth = start();
    settled(auth);
    pbx.pairingCodes.insert(QStringLiteral("code-1"), FakePbx::PairingCode::valid);
    try {
        // A pin of 64 times "a" does not match the PBX's CA. Pairing has to stop with an
        // exception; reaching the next line is the failure.
        runSync(auth->pair(pbx.apiUrl(), QStringLiteral("code-1"), QString(64, u'a')));
        ADD_FAILURE() << "paired";
    } catch (const PbxLinkException &e) {
        EXPECT_EQ(e.failure(), PbxLinkFailure::certificateChanged);
    }
    // The refusal came before anything was stored, so the device is as it was before the attempt.
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    EXPECT_TRUE(storage->values.isEmpty());

    runSync(auth->pair(pbx.apiUrl(), QStringLiteral("code-1"),
                       *certificatePin(TestPki::instance().caA.pem())));
    ASSERT_EQ(auth->state().kind, AuthKind::signedIn);
    // This time the expected pin came in with the pairing call and matched, so the CA was not
    // taken on trust at first contact.
    EXPECT_FALSE(auth->state().trust->firstUse);
    EXPECT_EQ(storage->values.value(kFirstUse), QStringLiteral("false"));
}

TEST_F(AuthControllerTest, StorageProblemsAtStart)
{
    storage->failReads = true;
    AuthController *auth = start();
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }, 20s));
    // The address is read 60 times before the start gives up. The restore() that follows begins
    // again at zero and adds another 60, which makes the 120 below.
    EXPECT_EQ(storage->calls.count(QStringLiteral("read halvestra.session.api_url")), 60);
    // "Try again" makes a fresh round of attempts.
    runSync(auth->restore());
    EXPECT_EQ(auth->state(), AuthState::offline(std::nullopt));
    EXPECT_EQ(storage->calls.count(QStringLiteral("read halvestra.session.api_url")), 120);

    // An unexpected failure ends offline too, so "Try again" is offered instead of a lasting
    // splash.
    auth = start(std::make_shared<BrokenStorage>());
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }));
    EXPECT_EQ(auth->state().failure, std::nullopt);
}

TEST_F(AuthControllerTest, IdentityUpdatesAndRevocation)
{
    AuthController *auth = start();
    settled(auth);
    auto identity = std::make_shared<const MobileIdentity>();
    // While signed out there is no session for the identity to belong to, so the update is
    // dropped.
    auth->updateIdentity(identity);
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));

    auth = paired();
    auth->updateIdentity(identity);
    // Compares the pointers: the state holds the very object passed in.
    EXPECT_EQ(auth->state().identity, identity);
    runSync(auth->sessionRevokedByUser());
    // The user ended this session, so the state is not marked as ended by the PBX, unlike after a
    // 401.
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    EXPECT_TRUE(waitUntil([&] { return storage->values.isEmpty(); }));
}

TEST_F(AuthControllerTest, StoredPlainAddressMovesToHttpsOnTheDefaultPort)
{
    paired();
    // As if stored by an older version: the plain address of the same private PBX.
    const QString plainUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(pbx.server().port());
    // Replaces only the address; the token, the identity and the pinned CA from pairing stay in
    // place.
    storage->values.insert(kApiUrl, plainUrl);
    pbx.server().clearRequests();
    AuthController *auth = start();
    // The https default port of loopback has no PBX here, so the check fails as a link failure and
    // nothing is rewritten.
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::offline; }));
    // The cached identity does not keep the device signed in here, in contrast to a PBX that is
    // merely down.
    EXPECT_EQ(auth->state().failure, PbxLinkFailure::httpsUnreachable);
    EXPECT_EQ(storage->values.value(kApiUrl), plainUrl);
    // Nothing reached the PBX, so the token was not sent over the plain address either.
    EXPECT_TRUE(pbx.server().requests().isEmpty());
}

// Other features hook their steps into sign-in: their markers are forgotten before a new session
// is stored, and the collaboration wipe runs their wipes in order.
TEST_F(AuthControllerTest, HookedStepsRunBeforeANewSessionIsStoredAndInTheWipe)
{
    QStringList ran;
    const auto step = [&](const QString &name) -> SessionStep {
        // Captures the name by value because the parameter refers to a temporary that is gone by
        // the time the step runs. Whether the token is in storage at that moment gives the suffix.
        return [&ran, name, this]() -> QCoro::Task<void> {
            ran.append(name + (storage->values.contains(kToken) ? QStringLiteral(" after")
                                                                : QStringLiteral(" before")));
            co_return;
        };
    };
    // The first list holds the steps run before a new session is stored, the second those of the
    // wipe.
    extra = {sessionHooksProvider.overrideWithValue(
        SessionHooks{{step(QStringLiteral("forget a")), step(QStringLiteral("forget b"))},
                     {step(QStringLiteral("wipe a")), step(QStringLiteral("wipe b"))}})};
    paired();
    // The wipe steps are missing because start() overrides the wipe provider with the counter, so
    // the hooked wipes are not called in this run.
    EXPECT_EQ(ran, (QStringList{"forget a before", "forget b before"}));

    ran.clear();
    // A separate container without that override runs the real wipe. The token from pairing is
    // still stored, hence "after" in both entries, and the temporary container lives until
    // runSync() has finished.
    runSync(ProviderContainer(
                {sessionHooksProvider.overrideWithValue(SessionHooks{
                    {}, {step(QStringLiteral("wipe a")), step(QStringLiteral("wipe b"))}})})
                .read(collaborationWipeProvider)());
    EXPECT_EQ(ran, (QStringList{"wipe a after", "wipe b after"}));
}

TEST_F(AuthControllerTest, SessionCheckRejectedAtStart)
{
    paired();
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    pbx.rejectSessions = true;
    // Pairing has already wiped once; from zero, the count below covers only this start.
    wipes = 0;
    AuthController *auth = start();
    // Shown from the cache first, then ended by the PBX's answer.
    EXPECT_TRUE(waitUntil([&] { return auth->state() == AuthState::signedOut(true); }));
    EXPECT_TRUE(waitUntil([&] { return storage->values.isEmpty(); }));
    EXPECT_EQ(wipes, 1);
}

TEST_F(AuthControllerTest, SignInWinsOverARestoreStillChecking)
{
    paired();
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    storage->values.remove(kIdentity);
    // Built before the new login changes the PBX's devices, so it describes the first session.
    const QJsonObject oldIdentity = pbx.identityJson(pbx.devices.first());
    pbx.server().route("GET", "/api/v1/mobile/session", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::hold);
    });
    AuthController *auth = start();
    // One held request means that the restore is now waiting for its answer. With no cached
    // identity the state has to stay loading until then.
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    EXPECT_EQ(auth->state().kind, AuthKind::loading);

    const PbxLink link = runSync(container->read(pbxLinkResolverProvider)->resolve(pbx.apiUrl()));
    runSync(auth->login(link, QStringLiteral("101"), QStringLiteral("app-password")));
    const AuthState signedIn = auth->state();
    ASSERT_EQ(signedIn.kind, AuthKind::signedIn);
    // Pairing got "token-1", so "token-2" marks the session made by this login.
    EXPECT_EQ(signedIn.session->accessToken, QStringLiteral("token-2"));

    // The old check answers late; its result is dropped.
    EXPECT_EQ(pbx.server().releaseHeld(HttpResponse::json(oldIdentity)), 1);
    // No change is expected, so there is no condition to wait for. Up to 20 rounds of at most 10
    // ms give the late answer time to do damage if it were not dropped.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(auth->state(), signedIn);
    EXPECT_EQ(storage->values.value(kToken), QStringLiteral("token-2"));
}

TEST_F(AuthControllerTest, GatewayRecheckAdoptsTheSupportHostsCa)
{
    // A PBX reached through a gateway name (it does not resolve here, so every request fails
    // without an answer), signed in with a cached identity and the system trust.
    const QString gatewayUrl = QStringLiteral("https://abcdefgh2345.gw.invalid/api");
    paired();
    EXPECT_TRUE(waitUntil([&] { return storage->values.contains(kIdentity); }));
    storage->values.insert(kApiUrl, gatewayUrl);
    // Without these keys the restored session has no pinned CA, which is the case in which the
    // gateway's support host is asked.
    for (const QString &key : {kPin, kAuthority, kFirstUse})
        storage->values.remove(key);
    auto gateway = std::make_shared<ScriptedGatewayFetcher>();
    AuthController *auth = start(nullptr, gateway);
    EXPECT_TRUE(waitUntil([&] { return auth->state().kind == AuthKind::signedIn; }, 30s));
    // The scripted result starts as missing, so this lookup leaves the trust empty and the session
    // on the system's certificates.
    EXPECT_EQ(*gateway->calls, 1); // learned at restore: nothing there yet
    EXPECT_EQ(auth->state().trust, nullptr);

    // A certificate rejection re-checks once, however many arrive while it runs.
    *gateway->result = PbxAuthorityResult::found(TestPki::instance().caA.pem());
    // Both calls are made before either is awaited, so the second finds the first still running
    // and shares its lookup. The count goes from 1 to 2, not to 3.
    auto first = auth->recheckGatewayLink();
    auto second = auth->recheckGatewayLink();
    // Awaiting the second one first shows that it finishes without the caller of the first having
    // to wait for it.
    runSync(std::move(second));
    runSync(std::move(first));
    EXPECT_EQ(*gateway->calls, 2);
    // The gateway is out of reach: signed in as before, now with the gateway's CA as trust.
    ASSERT_EQ(auth->state().kind, AuthKind::signedIn);
    ASSERT_NE(auth->state().trust, nullptr);
    EXPECT_EQ(auth->state().trust->publicHost, QStringLiteral("abcdefgh2345.gw.invalid"));
    // The adopted CA is also stored, so a later run starts with it pinned.
    EXPECT_EQ(storage->values.value(kPin), *certificatePin(TestPki::instance().caA.pem()));
    EXPECT_EQ(storage->values.value(QStringLiteral("halvestra.session.tls_public_host")),
              QStringLiteral("abcdefgh2345.gw.invalid"));

    // A pinned link is never re-checked.
    runSync(auth->recheckGatewayLink());
    // The CA adopted above now counts as a pin, so the count stays at 2.
    EXPECT_EQ(*gateway->calls, 2);
}

// A sign-out while a sign-in still waits for the PBX wins: the late answer does not sign the
// device back in.
TEST_F(AuthControllerTest, SignOutWinsOverASignInStillWaiting)
{
    AuthController *auth = paired();
    const PbxLink link = runSync(container->read(pbxLinkResolverProvider)->resolve(pbx.apiUrl()));
    // Set after pairing, so just the next login is kept waiting for its answer.
    pbx.server().route("POST", "/api/v1/mobile/login", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::hold);
    });
    // Kept as a task and not awaited: the login has to be under way, with its request held by the
    // PBX, when the logout comes.
    QCoro::Task<void> signingIn =
        auth->login(link, QStringLiteral("101"), QStringLiteral("app-password"));
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));

    runSync(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    // A complete, successful answer with its own token. If the login still took it, "token-late"
    // would show up in storage.
    QJsonObject late = pbx.identityJson(pbx.devices.first());
    late.insert(QStringLiteral("accessToken"), QStringLiteral("token-late"));
    EXPECT_EQ(pbx.server().releaseHeld(HttpResponse::json(late)), 1);
    // The overtaken login still has to finish. Checking before that would prove nothing, since it
    // could sign in afterwards.
    ASSERT_TRUE(waitUntil([&] { return signingIn.isReady(); }));
    EXPECT_EQ(auth->state(), AuthState::signedOut(false));
    EXPECT_FALSE(storage->values.contains(kToken));
}
