#include "keychain_session.h"

#include "platform/keychain/platform_secure_key_value_storage.h"
#include "platform/session/secure_session_store.h"
#include "support/run_sync.h"

using namespace halvestra;

namespace keychain_session {

namespace {

SecureSessionStore storeOver(PlatformSecureKeyValueStorage &storage)
{
    return SecureSessionStore(
        std::shared_ptr<SecureKeyValueStorage>(&storage, [](SecureKeyValueStorage *) {}));
}

} // namespace

QString storedToken()
{
    // Read the key alone: the store's own read clears a session it finds half written, and the
    // app may be halfway through writing one while the test looks.
    PlatformSecureKeyValueStorage storage;
    const auto token = runSync(storage.read(QString::fromLatin1(session_keys::accessToken)));
    return token.value_or(QString());
}

void clear()
{
    PlatformSecureKeyValueStorage storage;
    SecureSessionStore store = storeOver(storage);
    runSync(store.clear());
    runSync(store.clearTrust());
    runSync(storage.remove(QStringLiteral("halvestra.session.identity")));
}

} // namespace keychain_session
