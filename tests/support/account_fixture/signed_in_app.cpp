/*
 * Runs the app's auth controller against the fake PBX inside one provider container and builds the
 * device records that a test can have the PBX list. Storage, clock, device identity and the
 * authority fetcher are replaced before the container exists, while pairing and logout go through
 * the controller itself. The container depends on fakes held beside it, so it is torn down first.
 * The device builder edits a single JSON object, and its setters chain.
 */
#include "support/account_fixture/signed_in_app.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "features/auth/push_registrations.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/session/secure_session_store.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/storage/secure_key_value_storage.h"

#include "features/chat/chat_session_hooks.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>

using namespace halvestra;
using namespace std::chrono_literals;

SignedInApp::SignedInApp(std::vector<ProviderOverride> extra, bool countWipes)
{
    AuthorityDownloadLimits limits;
    limits.timeout = 3s;
    limits.httpPort = 9; // nothing listens there on loopback
    limits.httpsPort = 9;
    std::vector<ProviderOverride> overrides{
        appClockProvider.overrideWithValue(clock),
        secureKeyValueStorageProvider.overrideWithValue(storage),
        secureStorageRetryDelayProvider.overrideWithValue(1ms),
        pbxAuthorityFetcherProvider.overrideWithValue(
            std::make_shared<const HttpPbxAuthorityFetcher>(limits)),
        deviceIdentityProvider.overrideWithValue([]() -> QCoro::Task<DeviceIdentity> {
            co_return DeviceIdentity{QStringLiteral("Test desk"), DevicePlatform::macos,
                                     QStringLiteral("0.1.0")};
        }),
        chatSessionHooks(),
    };
    if (countWipes) {
        // The lambda holds its own copy of the shared pointer instead of this object, so the
        // counter lives as long as the function does.
        overrides.push_back(
            collaborationWipeProvider.overrideWithValue([wipes = wipes]() -> QCoro::Task<void> {
                ++*wipes;
                co_return;
            }));
    }
    for (ProviderOverride &o : extra)
        overrides.push_back(std::move(o));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
}

SignedInApp::~SignedInApp()
{
    // Ends the container while the PBX, storage and clock behind its providers still exist.
    container.reset();
}

AuthController *SignedInApp::auth() const
{
    return container->read(authControllerProvider);
}

void SignedInApp::settle()
{
    // Gives up after ten seconds without reporting it, so a caller that depends on the outcome
    // checks the state itself.
    AuthController *controller = auth();
    waitUntil([&] { return controller->state().kind != AuthKind::loading; }, 10s);
}

void SignedInApp::signIn()
{
    // Pairing starts only after the stored session has been dealt with, so the two do not overlap.
    settle();
    AuthController *controller = auth();
    // An empty code map gives "code-1", and codes kept there move the number on. The code must be
    // in the map before pair() presents it.
    const QString code = QStringLiteral("code-%1").arg(pbx.pairingCodes.size() + 1);
    pbx.pairingCodes.insert(code, FakePbx::PairingCode::valid);
    runSync(controller->pair(pbx.apiUrl(), code, std::nullopt));
}

void SignedInApp::signOut()
{
    runSync(auth()->logout());
}

namespace {

QString wireTime(const QDateTime &time)
{
    // Converting to UTC first makes the text end in Z: 14:00 at +02:00 becomes 12:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// The last-seen time comes from the system clock, not the fixture's manual clock; use seen() where
// a test needs a fixed time.
DeviceJson::DeviceJson(QString id, QString name)
    : m_object{{QStringLiteral("id"), id},
               {QStringLiteral("name"), name},
               {QStringLiteral("platform"), QStringLiteral("ios")},
               {QStringLiteral("appVersion"), QStringLiteral("2.4.1")},
               {QStringLiteral("lastSeenAt"), wireTime(QDateTime::currentDateTimeUtc())},
               {QStringLiteral("current"), false},
               {QStringLiteral("contentAccess"), QStringLiteral("full")},
               {QStringLiteral("pairedBy"), QStringLiteral("employee")}}
{}

DeviceJson &DeviceJson::on(const QString &platform)
{
    // Inserting an existing key replaces its value, so the last call wins.
    m_object.insert(QStringLiteral("platform"), platform);
    return *this;
}

DeviceJson &DeviceJson::limited()
{
    m_object.insert(QStringLiteral("contentAccess"), QStringLiteral("limited"));
    return *this;
}

DeviceJson &DeviceJson::current()
{
    m_object.insert(QStringLiteral("current"), true);
    return *this;
}

DeviceJson &DeviceJson::seen(const QDateTime &lastSeenAt)
{
    m_object.insert(QStringLiteral("lastSeenAt"), wireTime(lastSeenAt));
    return *this;
}

DeviceJson &DeviceJson::from(const QDateTime &contentFrom)
{
    m_object.insert(QStringLiteral("contentFrom"), wireTime(contentFrom));
    return *this;
}

DeviceJson &DeviceJson::confirmedBy(const QString &confirmation, const QStringList &phones)
{
    m_object.insert(QStringLiteral("contentConfirmation"), confirmation);
    // An empty list leaves the key as it was: absent at first, or still holding the phones of an
    // earlier call.
    if (!phones.isEmpty())
        m_object.insert(QStringLiteral("confirmingPhones"), QJsonArray::fromStringList(phones));
    return *this;
}

QJsonObject DeviceJson::json() const
{
    return m_object;
}
