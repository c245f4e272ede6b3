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
    PlatformSecureKeyValueStorage storage;
    SecureSessionStore store = storeOver(storage);
    const auto session = runSync(store.read());
    return session ? session->accessToken : QString();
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
