/*
 * Stores the signed-in session, its identity and the PBX trust as separate entries in secure
 * storage, and reads session and trust back at start-up with retries. Since several entries cannot
 * change in one step, the order of the steps and the check for a lone address or token deal with
 * interruptions. The start-up read goes through the same store methods and adds only the waiting
 * and the limit on attempts.
 */
#include "platform/session/secure_session_store.h"

#include "runtime/storage/secure_key_value_storage.h"

#include <exception>

namespace halvestra {

namespace k = session_keys;

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

SecureSessionStore::SecureSessionStore(std::shared_ptr<SecureKeyValueStorage> storage)
    : m_storage(std::move(storage))
{}

// Reading can also delete: when just one of address and token is present, all session, identity
// and trust entries are removed and the result is null, as if nobody had signed in.
QCoro::Task<std::shared_ptr<const StoredSession>> SecureSessionStore::read()
{
    // Both reads are always made, in this order.
    const auto apiUrl = co_await m_storage->read(key(k::apiUrl));
    const auto token = co_await m_storage->read(key(k::accessToken));
    if (apiUrl && token)
        co_return std::make_shared<const StoredSession>(StoredSession{*apiUrl, *token});
    if (apiUrl || token) {
        // A write cut in half: nothing of this session can be trusted any more.
        co_await clear();
    }
    co_return {};
}

QCoro::Task<void> SecureSessionStore::write(StoredSession session)
{
    co_await m_storage->write(key(k::apiUrl), session.apiUrl);
    co_await m_storage->write(key(k::accessToken), session.accessToken);
}

QCoro::Task<void> SecureSessionStore::clear()
{
    // The token goes first. If the work stops right after it, the address is left alone and the
    // next read starts the clearing again.
    co_await m_storage->remove(key(k::accessToken));
    co_await m_storage->remove(key(k::apiUrl));
    co_await m_storage->remove(key(k::identity));
    co_await clearTrust();
}

QCoro::Task<void> SecureSessionStore::clearTrust()
{
    // The pin goes last because readTrust takes it as the sign that a trust exists.
    co_await m_storage->remove(key(k::tlsPublicHost));
    co_await m_storage->remove(key(k::tlsFirstUse));
    co_await m_storage->remove(key(k::tlsAuthority));
    co_await m_storage->remove(key(k::tlsPin));
}

QCoro::Task<std::shared_ptr<const PbxTrust>> SecureSessionStore::readTrust()
{
    const auto pin = co_await m_storage->read(key(k::tlsPin));
    // Without a pin there is no trust, whatever the other entries hold. With a pin, the authority
    // and the public host may be missing.
    if (!pin)
        co_return {};
    PbxTrust trust;
    trust.tlsPin = *pin;
    trust.authority = co_await m_storage->read(key(k::tlsAuthority));
    const auto firstUse = co_await m_storage->read(key(k::tlsFirstUse));
    // Only the exact text "true" counts, so a missing entry or any other text reads as false.
    trust.firstUse = firstUse && *firstUse == QStringLiteral("true");
    trust.publicHost = co_await m_storage->read(key(k::tlsPublicHost));
    co_return std::make_shared<const PbxTrust>(std::move(trust));
}

QCoro::Task<void> SecureSessionStore::writeTrust(PbxTrust trust)
{
    // An absent host must be deleted, or the host of an earlier trust would be read back together
    // with the new pin.
    if (trust.publicHost)
        co_await m_storage->write(key(k::tlsPublicHost), *trust.publicHost);
    else
        co_await m_storage->remove(key(k::tlsPublicHost));
    co_await m_storage->write(key(k::tlsPin), trust.tlsPin);
    // A pin-only trust leaves the earlier PEM text in place; the link check then finds that it
    // does not hash to the new pin.
    if (trust.authority)
        co_await m_storage->write(key(k::tlsAuthority), *trust.authority);
    co_await m_storage->write(key(k::tlsFirstUse),
                              trust.firstUse ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<std::optional<QString>> SecureSessionStore::readIdentity()
{
    co_return co_await m_storage->read(key(k::identity));
}

QCoro::Task<void> SecureSessionStore::writeIdentity(QString json)
{
    co_await m_storage->write(key(k::identity), json);
}

QCoro::Task<std::optional<StartupSession>>
readStoredSessionAtStartup(std::shared_ptr<SecureSessionStore> store,
                           std::function<bool()> stillWanted, std::chrono::milliseconds retryDelay,
                           Delay delay)
{
    for (int attempt = 1;; ++attempt) {
        // A coroutine cannot co_await inside a catch block, so the exception is kept here and the
        // pause happens after the handler.
        std::exception_ptr failure;
        try {
            auto session = co_await store->read();
            if (!session)
                co_return std::nullopt;
            // If this read fails as unavailable, the next attempt reads the session again too, so
            // both parts come from the same attempt.
            auto trust = co_await store->readTrust();
            co_return StartupSession{std::move(session), std::move(trust)};
        } catch (const SecureStorageUnavailableException &) {
            failure = std::current_exception();
        }
        // The last attempt throws without pausing first. With 60 attempts and a delay of 2 s there
        // are 59 pauses, so 118 s of waiting besides the reads themselves.
        if (attempt >= startupReadAttempts || !stillWanted())
            std::rethrow_exception(failure);
        co_await delay(retryDelay, CancelToken());
        // Nobody is left to take the result of another attempt.
        if (!stillWanted())
            std::rethrow_exception(failure);
    }
}

const Provider<std::shared_ptr<SecureSessionStore>> secureSessionStoreProvider(
    [](Ref &ref) {
        // Watching the storage provider means that a new storage leads to a new store, which loses
        // nothing because the store caches no values.
        return std::make_shared<SecureSessionStore>(ref.watch(secureKeyValueStorageProvider));
    },
    {false, "secureSessionStoreProvider"});

const Provider<std::chrono::milliseconds>
    secureStorageRetryDelayProvider([](Ref &) { return std::chrono::milliseconds(2000); },
                                    {false, "secureStorageRetryDelayProvider"});

} // namespace halvestra
