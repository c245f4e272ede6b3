/*
 * Runs the chat's providers in a container whose surroundings the test controls. Signing in and
 * out writes to one test-owned session controller. The overrides for the chat session, the link
 * session and the signed-in client watch that controller, so a change there reaches them without
 * any sign-in flow. A restart replaces the container but hands the new one the same clock,
 * lifecycle, network, storage and cache path, so what the old run saved is found again.
 */
#include "chat_test_app.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "features/auth/collab_session.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/chat/store/sqlite_connection.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/session/secure_session_store.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/storage/secure_key_value_storage.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const ControllerProvider<TestSessionController> testSessionProvider([](Ref &) {
    return std::make_unique<TestSessionController>();
});

} // namespace

// The default member initialisers and m_extra are complete before the body runs, which restart()
// needs because overrides() reads them.
ChatTestApp::ChatTestApp(FakePbx &pbx, std::vector<ProviderOverride> extra)
    : pbx(pbx)
    , m_extra(std::move(extra))
{
    restart();
}

// Members go in reverse order of declaration, so the container is destroyed while the clock it
// points to and the cache folder still exist.
ChatTestApp::~ChatTestApp() = default;

std::vector<ProviderOverride> ChatTestApp::overrides()
{
    AuthorityDownloadLimits limits;
    limits.timeout = 2s;
    limits.httpPort = 9; // nothing listens there on loopback
    limits.httpsPort = 9;
    const QString cachePath = dir.filePath(QStringLiteral("collab-cache.sqlite"));
    // The clock is a plain member, so its shared_ptr gets a deleter that does nothing; the
    // container must not outlive this object.
    std::vector<ProviderOverride> list{
        appClockProvider.overrideWithValue(std::shared_ptr<AppClock>(&clock, [](AppClock *) {})),
        appLifecycleProvider.overrideWithValue(lifecycle),
        networkWatchProvider.overrideWithValue(network),
        secureKeyValueStorageProvider.overrideWithValue(storage),
        pbxAuthorityFetcherProvider.overrideWithValue(
            std::make_shared<const HttpPbxAuthorityFetcher>(limits)),
        collabStoreProvider.overrideWithValue(std::make_shared<SqliteCollabStore>(
            [cachePath] { return cachePath; },
            [limit = cachePageLimit](SqliteConnection &db) {
                // SQLite's own ceiling stands for none.
                const qint64 chosen = limit->load();
                // The limit is read on each call, so a test can change it while the store is open.
                // Zero or less writes the ceiling explicitly, which also lifts a lower limit set
                // earlier on this connection.
                const QByteArray pages = QByteArray::number(chosen > 0 ? chosen : 4294967294);
                db.exec(QByteArray("PRAGMA max_page_count=" + pages).constData());
            })),
        collabSessionProvider.overrideWith([](Ref &ref) -> std::optional<QString> {
            const auto chosen = ref.watch(testSessionProvider);
            return chosen ? std::optional<QString>(chosen->session->accessToken) : std::nullopt;
        }),
        collaborationLinkSessionProvider.overrideWith(
            [](Ref &ref) -> std::optional<CollaborationLinkSession> {
                const auto chosen = ref.watch(testSessionProvider);
                if (!chosen)
                    return std::nullopt;
                // Without a trust both the pin and the public host stay empty, and the link has to
                // decide from the address.
                CollaborationLinkSession session{chosen->session, std::nullopt, std::nullopt};
                if (chosen->trust) {
                    session.pin = chosen->trust->tlsPin;
                    session.publicHost = chosen->trust->publicHost;
                }
                return session;
            }),
        // The signed-in client trusts CA A, as a session paired with this PBX does.
        authenticatedClientProvider.overrideWith([](Ref &ref) -> std::shared_ptr<ApiClient> {
            const auto chosen = ref.watch(testSessionProvider);
            if (!chosen)
                return nullptr;
            const QString token = chosen->session->accessToken;
            return std::make_shared<ApiClient>(
                chosen->session->apiUrl, pinnedHttpAdapter(TestPki::instance().caA.pem()),
                [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        }),
    };
    // Copied rather than moved, because the next restart needs the extras again.
    list.insert(list.end(), m_extra.begin(), m_extra.end());
    return list;
}

void ChatTestApp::restart()
{
    // The old run is torn down first; assigning directly would build the new container while the
    // old one was still alive.
    m_container.reset();
    m_container = std::make_unique<ProviderContainer>(overrides());
}

std::shared_ptr<const PbxTrust> ChatTestApp::trustOfCaA(bool firstUse, bool withAuthority)
{
    const QString pem = TestPki::instance().caA.pem();
    auto trust = std::make_shared<PbxTrust>();
    trust->tlsPin = *certificatePin(pem);
    // Without the authority the trust holds only the pin.
    if (withAuthority)
        trust->authority = pem;
    trust->firstUse = firstUse;
    return trust;
}

void ChatTestApp::signIn(const QString &apiUrl, const QString &token,
                         std::shared_ptr<const PbxTrust> trust)
{
    // The order matters: the PBX must know the token and the trust must be stored before the
    // session is set, since setting it wakes the providers that depend on both.
    pbx.sessions.insert(token, QStringLiteral("dev-1"));
    if (trust)
        runSync(m_container->read(secureSessionStoreProvider)->writeTrust(*trust));
    auto session = std::make_shared<const StoredSession>(StoredSession{apiUrl, token});
    m_container->read(testSessionProvider)->set(TestSession{session, trust});
}

void ChatTestApp::signOut()
{
    // Only the session is cleared. The PBX still accepts the token and the stored trust remains.
    m_container->read(testSessionProvider)->set(std::nullopt);
}
