#pragma once

#include "platform/session/stored_session.h"
#include "runtime/async/sleep.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class SecureKeyValueStorage;

namespace session_keys {
inline constexpr auto apiUrl = "halvestra.session.api_url";
inline constexpr auto accessToken = "halvestra.session.access_token";
inline constexpr auto identity = "halvestra.session.identity";
inline constexpr auto tlsPin = "halvestra.session.tls_pin";
inline constexpr auto tlsAuthority = "halvestra.session.tls_authority";
inline constexpr auto tlsFirstUse = "halvestra.session.tls_first_use";
inline constexpr auto tlsPublicHost = "halvestra.session.tls_public_host";
} // namespace session_keys

// The session keys in secure storage, their formats and the order in which they are read,
// written and deleted. Keeps nothing in memory; operations over several keys are not atomic,
// and a half-written session is repaired by the next read.
class SecureSessionStore
{
public:
    explicit SecureSessionStore(std::shared_ptr<SecureKeyValueStorage> storage);

    QCoro::Task<std::shared_ptr<const StoredSession>> read();
    QCoro::Task<void> write(StoredSession session);
    QCoro::Task<void> clear();

    QCoro::Task<std::shared_ptr<const PbxTrust>> readTrust();
    QCoro::Task<void> writeTrust(PbxTrust trust);
    QCoro::Task<void> clearTrust();

    QCoro::Task<std::optional<QString>> readIdentity();
    QCoro::Task<void> writeIdentity(QString json);

private:
    std::shared_ptr<SecureKeyValueStorage> m_storage;
};

// What the start-up read finds: a session and, with it, the trust (or none).
struct StartupSession
{
    std::shared_ptr<const StoredSession> session;
    std::shared_ptr<const PbxTrust> trust;
};

inline constexpr int startupReadAttempts = 60;

// The sign-in start-up read: the session, then (only when there is one) the trust. While the
// storage is unavailable it tries again after `retryDelay`, up to 60 attempts in all, as long as
// `stillWanted()` holds; after that, or at once for any other error, the failure is thrown.
QCoro::Task<std::optional<StartupSession>>
readStoredSessionAtStartup(std::shared_ptr<SecureSessionStore> store,
                           std::function<bool()> stillWanted, std::chrono::milliseconds retryDelay,
                           Delay delay = realDelay());

extern const Provider<std::shared_ptr<SecureSessionStore>> secureSessionStoreProvider;
// The pause between start-up read attempts (2 s); tests make it short.
extern const Provider<std::chrono::milliseconds> secureStorageRetryDelayProvider;

} // namespace halvestra
