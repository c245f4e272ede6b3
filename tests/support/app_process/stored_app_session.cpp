/*
 * Puts into the platform keychain what the app reads there at start, and takes it out again.
 * Session and trust go through the session store, while the keys this code names itself are
 * handled on the storage directly. Each keychain task runs to its end under runSync before the
 * next begins, so the app can be started as soon as either function returns.
 */
#include "support/app_process/stored_app_session.h"

#include "platform/api/pbx_tls.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "platform/session/secure_session_store.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"

using namespace halvestra;

namespace {

const QString localeKey = QStringLiteral("halvestra.locale");
// The desktop preferences a test chose (its theme, say), which the next test must not inherit.
const QString preferencesKey = QStringLiteral("halvestra.desktop.preferences");

// The store over the user's keychain, which outlives it.
SecureSessionStore storeOver(PlatformSecureKeyValueStorage &storage)
{
    // The empty deleter makes this a borrowed pointer to the caller's local storage, so the store
    // must be used only while that storage is in scope.
    return SecureSessionStore(
        std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
}

} // namespace

void storeAppSession(FakePbx &pbx, const std::optional<QString> &language)
{
    pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
    PlatformSecureKeyValueStorage storage;
    SecureSessionStore store = storeOver(storage);
    runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
    PbxTrust trust;
    trust.tlsPin = *certificatePin(QString::fromLatin1(pbx.authorityPem));
    trust.authority = QString::fromLatin1(pbx.authorityPem);
    runSync(store.writeTrust(trust));
    if (language)
        runSync(storage.write(localeKey, *language));
}

void clearAppSession()
{
    PlatformSecureKeyValueStorage storage;
    SecureSessionStore store = storeOver(storage);
    runSync(store.clear());
    runSync(store.clearTrust());
    runSync(storage.remove(QStringLiteral("halvestra.session.identity")));
    runSync(storage.remove(localeKey));
    runSync(storage.remove(preferencesKey));
}
