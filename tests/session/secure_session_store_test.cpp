/*
 * Tests the stored session, its trust record and the identity against an in-memory storage that
 * logs its calls as text, so a test can check not just the result but which keys were touched and
 * in what order. Tests seed or inspect the values directly, clear the log, then run the store's
 * coroutines to their end with runSync. The startup tests put a retry loop around the store, fed
 * with switchable read failures and a delay that records its pauses. The last test reaches the
 * store through the provider container.
 */
#include "platform/session/secure_session_store.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/run_sync.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The exact order in which a repairing read deletes the keys, access token first and the pin last.
// The list is compared whole, so a new session key or a different delete order in the store means
// changing it too.
const QStringList allSessionKeysDeleted = {
    "delete halvestra.session.access_token",  "delete halvestra.session.api_url",
    "delete halvestra.session.identity",      "delete halvestra.session.tls_public_host",
    "delete halvestra.session.tls_first_use", "delete halvestra.session.tls_authority",
    "delete halvestra.session.tls_pin",
};

class SessionStoreTest : public ::testing::Test
{
protected:
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    std::shared_ptr<SecureSessionStore> store = std::make_shared<SecureSessionStore>(storage);

    // Fills the seven session keys and one unrelated key. The locale entry is there to prove that
    // deleting a session leaves other settings in the same storage alone.
    void fillEverything()
    {
        for (const char *k :
             {session_keys::apiUrl, session_keys::accessToken, session_keys::identity,
              session_keys::tlsPin, session_keys::tlsAuthority, session_keys::tlsFirstUse,
              session_keys::tlsPublicHost})
            storage->values.insert(QString::fromLatin1(k), "v");
        storage->values.insert("halvestra.locale", "pl");
    }
};

TEST_F(SessionStoreTest, WritesAddressThenTokenAndReadsThemBackInOrder)
{
    runSync(store->write({"https://pbx.example/api", "tok"}));
    EXPECT_EQ(storage->calls, (QStringList{"write halvestra.session.api_url",
                                           "write halvestra.session.access_token"}));
    storage->calls.clear();
    auto session = runSync(store->read());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->apiUrl, "https://pbx.example/api");
    EXPECT_EQ(session->accessToken, "tok");
    EXPECT_EQ(storage->calls, (QStringList{"read halvestra.session.api_url",
                                           "read halvestra.session.access_token"}));
    EXPECT_NE(runSync(store->read()), session); // a new object on every read
}

TEST_F(SessionStoreTest, HalfASessionIsRepairedByRemovingEverySessionKey)
{
    for (const char *present : {session_keys::accessToken, session_keys::apiUrl}) {
        storage->values.clear();
        fillEverything();
        // This compares pointers, not text; it works because the loop takes its values from the
        // same constants. When the address is the half that stays, the token is removed, and the
        // other way round.
        storage->values.remove(present == session_keys::apiUrl ? session_keys::accessToken
                                                               : session_keys::apiUrl);
        storage->calls.clear();
        EXPECT_EQ(runSync(store->read()), nullptr) << present;
        // The first two entries are the reads of address and token, so the deletes start at index
        // 2. Both halves are read even when the address is already missing.
        EXPECT_EQ(storage->calls.mid(2), allSessionKeysDeleted);
        EXPECT_EQ(storage->values.keys(), QStringList{"halvestra.locale"});

        storage->calls.clear();
        EXPECT_EQ(runSync(store->read()), nullptr);
        EXPECT_EQ(storage->calls.size(), 2); // two reads, nothing deleted
    }
}

TEST_F(SessionStoreTest, NoSessionDeletesNothing)
{
    // A pin without a session is left in place: the cleanup is triggered by exactly one missing
    // half, not by both.
    storage->values.insert(session_keys::tlsPin, "pin");
    EXPECT_EQ(runSync(store->read()), nullptr);
    EXPECT_EQ(storage->calls.size(), 2);
    EXPECT_TRUE(storage->values.contains(session_keys::tlsPin));
}

TEST_F(SessionStoreTest, TrustWithoutPinIsNoTrustAndTheStrayAuthorityStays)
{
    // readTrust asks for the pin first and stops when it is absent, so the authority is neither
    // looked at nor removed. clearTrust does remove it, pin or no pin.
    storage->values.insert(session_keys::tlsAuthority, "PEM");
    EXPECT_EQ(runSync(store->readTrust()), nullptr);
    EXPECT_EQ(storage->calls, QStringList{"read halvestra.session.tls_pin"});
    EXPECT_TRUE(storage->values.contains(session_keys::tlsAuthority));
    runSync(store->clearTrust());
    EXPECT_TRUE(storage->values.isEmpty());
}

TEST_F(SessionStoreTest, FirstUseIsTrueOnlyForTheExactWord)
{
    const std::pair<std::optional<QString>, bool> cases[] = {
        {QString("true"), true},   {QString("TRUE"), false}, {QString("True"), false},
        {QString("false"), false}, {QString("1"), false},    {QString(""), false},
        {std::nullopt, false},
    };
    for (const auto &[stored, expected] : cases) {
        storage->values.clear();
        storage->values.insert(session_keys::tlsPin, "pin");
        if (stored)
            storage->values.insert(session_keys::tlsFirstUse, *stored);
        auto trust = runSync(store->readTrust());
        ASSERT_TRUE(trust);
        EXPECT_EQ(trust->firstUse, expected) << stored.value_or("(absent)").toStdString();
    }
}

TEST_F(SessionStoreTest, TrustRoundTripAndWriteOrder)
{
    PbxTrust full{"ab12", QString("-----BEGIN CERTIFICATE-----\nMII\n-----END CERTIFICATE-----\n"),
                  true, QString("pbx.example.com")};
    runSync(store->writeTrust(full));
    EXPECT_EQ(storage->calls, (QStringList{"write halvestra.session.tls_public_host",
                                           "write halvestra.session.tls_pin",
                                           "write halvestra.session.tls_authority",
                                           "write halvestra.session.tls_first_use"}));
    EXPECT_EQ(storage->values.value(session_keys::tlsFirstUse), "true");
    storage->calls.clear();
    auto back = runSync(store->readTrust());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tlsPin, full.tlsPin);
    EXPECT_EQ(back->authority, full.authority);
    EXPECT_TRUE(back->firstUse);
    EXPECT_EQ(back->publicHost, full.publicHost);
    // Reading starts with the pin, unlike writing, because a missing pin ends the read at once.
    EXPECT_EQ(storage->calls,
              (QStringList{"read halvestra.session.tls_pin", "read halvestra.session.tls_authority",
                           "read halvestra.session.tls_first_use",
                           "read halvestra.session.tls_public_host"}));

    // A pin-only trust without a public host: the old PEM stays, the host key goes.
    storage->calls.clear();
    // The two absent fields are treated differently: no authority means no call at all, while no
    // public host means a delete. A caller that wants the old authority gone has to call
    // clearTrust before writing.
    runSync(store->writeTrust({"cd34", std::nullopt, false, std::nullopt}));
    EXPECT_EQ(storage->calls, (QStringList{"delete halvestra.session.tls_public_host",
                                           "write halvestra.session.tls_pin",
                                           "write halvestra.session.tls_first_use"}));
    auto mixed = runSync(store->readTrust());
    EXPECT_EQ(mixed->tlsPin, "cd34");
    EXPECT_EQ(mixed->authority, full.authority);
    EXPECT_FALSE(mixed->firstUse);
    EXPECT_EQ(mixed->publicHost, std::nullopt);
}

TEST_F(SessionStoreTest, PinsOnlyItsOwnPublicHost)
{
    // The two differ in the host alone. Matching is exact, including letter case, and an absent
    // host does not match the empty string.
    const PbxTrust publicTrust{"p", std::nullopt, false, QString("pbx.example.com")};
    const PbxTrust privateTrust{"p", std::nullopt, false, std::nullopt};
    EXPECT_TRUE(publicTrust.pins("pbx.example.com"));
    EXPECT_FALSE(publicTrust.pins("PBX.example.com"));
    EXPECT_FALSE(publicTrust.pins("other.example.com"));
    EXPECT_FALSE(publicTrust.pins(""));
    EXPECT_FALSE(privateTrust.pins(""));
    EXPECT_FALSE(privateTrust.pins("pbx.example.com"));
}

TEST_F(SessionStoreTest, IdentityIsOneKey)
{
    EXPECT_EQ(runSync(store->readIdentity()), std::nullopt);
    runSync(store->writeIdentity(R"({"number":"100"})"));
    EXPECT_EQ(runSync(store->readIdentity()), QString(R"({"number":"100"})"));
    runSync(store->write({"u", "t"}));
    runSync(store->clear());
    EXPECT_TRUE(storage->values.isEmpty());
}

TEST_F(SessionStoreTest, ReadFailuresEndTheOperationAndWriteFailuresPassThrough)
{
    fillEverything();
    storage->failReads = true;
    EXPECT_THROW(runSync(store->read()), SecureStorageUnavailableException);
    EXPECT_THROW(runSync(store->readTrust()), SecureStorageUnavailableException);
    EXPECT_THROW(runSync(store->readIdentity()), SecureStorageUnavailableException);
    EXPECT_EQ(storage->calls.size(), 3); // the first failing read ends each operation

    storage->failReads = false;
    storage->values.clear();
    storage->calls.clear();
    storage->failWrites = true;
    try {
        runSync(store->write({"u", "t"}));
        FAIL() << "write should fail";
    } catch (const SecureStorageException &e) {
        EXPECT_EQ(e.message(), "write refused");
    }
    // The address write was refused, so the token write was never tried; the single log entry
    // proves it.
    EXPECT_EQ(storage->calls.size(), 1);
    storage->failWrites = false;
    storage->failDeletes = true;
    EXPECT_THROW(runSync(store->clear()), SecureStorageException);
}

class SessionStartupTest : public SessionStoreTest
{
protected:
    std::vector<std::chrono::milliseconds> pauses;
    Delay recordingDelay()
    {
        // The pause is recorded, not waited for, so long retry runs finish at once. Returning true
        // lets the loop go on to its next attempt.
        return [this](std::chrono::milliseconds d, CancelToken) -> QCoro::Task<bool> {
            pauses.push_back(d);
            co_return true;
        };
    }
};

TEST_F(SessionStartupTest, GivesUpAfterSixtyAttemptsAndFiftyNinePauses)
{
    storage->failReads = true;
    EXPECT_THROW(runSync(readStoredSessionAtStartup(
                     store, [] { return true; }, 2000ms, recordingDelay())),
                 SecureStorageUnavailableException);
    // Each attempt fails on its first read, the address, so 60 calls mean 60 attempts. Pauses lie
    // between attempts and none follows the last: 59 times 2 s is 118 s.
    EXPECT_EQ(storage->calls.size(), 60);
    ASSERT_EQ(pauses.size(), 59u);
    std::chrono::milliseconds total{};
    for (auto p : pauses)
        total += p;
    EXPECT_EQ(total, 118s);
}

TEST_F(SessionStartupTest, RecoversWhenTheStorageComesBackAndReadsTheTrustOnlyWithASession)
{
    runSync(store->write({"u", "t"}));
    runSync(store->writeTrust({"pin", std::nullopt, true, std::nullopt}));
    // Each failed attempt uses up one failure, as it ends at its first read. Three attempts fail,
    // with three pauses, and the fourth reads session and trust.
    storage->failingReadsLeft = 3;
    auto result = runSync(readStoredSessionAtStartup(
        store, [] { return true; }, 2000ms, recordingDelay()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->session->accessToken, "t");
    ASSERT_TRUE(result->trust);
    EXPECT_EQ(result->trust->tlsPin, "pin");
    EXPECT_EQ(pauses.size(), 3u);

    storage->values.clear();
    storage->values.insert(session_keys::tlsPin, "pin");
    storage->calls.clear();
    EXPECT_EQ(runSync(readStoredSessionAtStartup(
                  store, [] { return true; }, 1ms)),
              std::nullopt);
    EXPECT_EQ(storage->calls.size(), 2); // no trust read without a session
}

TEST_F(SessionStartupTest, StopsWhenTheReaderIsGone)
{
    storage->failReads = true;
    int asked = 0;
    // The callback says yes twice and no on the third question. The loop then gives up with the
    // storage error instead of an empty result, which would look like a missing session.
    EXPECT_THROW(runSync(readStoredSessionAtStartup(
                     store, [&] { return ++asked < 3; }, 2000ms, recordingDelay())),
                 SecureStorageUnavailableException);
    EXPECT_LT(storage->calls.size(), 4);
}

class BrokenStorage : public SecureKeyValueStorage
{
public:
    int reads = 0;
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++reads;
        throw std::logic_error("not a storage failure");
        // Never reached, but its presence makes the function a coroutine, so the exception travels
        // through the returned task instead of leaving the call directly.
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

TEST_F(SessionStartupTest, OtherErrorsAreNotRetried)
{
    auto broken = std::make_shared<BrokenStorage>();
    EXPECT_THROW(runSync(readStoredSessionAtStartup(
                     std::make_shared<SecureSessionStore>(broken), [] { return true; }, 2000ms,
                     recordingDelay())),
                 std::logic_error);
    EXPECT_EQ(broken->reads, 1);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(SessionStartupTest, RealDelayWaitsTheGivenPause)
{
    // With no delay passed below, the default one runs. Two failures give two pauses of 5 ms,
    // after which the third attempt finds the session.
    storage->failingReadsLeft = 2;
    runSync(store->write({"u", "t"}));
    EXPECT_TRUE(runSync(readStoredSessionAtStartup(
        store, [] { return true; }, 5ms)));
}

TEST(SessionProviders, StoreUsesTheStorageOfTheContainer)
{
    // The store is built from whatever storage the container provides, so overriding that single
    // provider is enough: the identity written through the store turns up in this object. The
    // retry delay keeps its default of 2000 ms.
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    ProviderContainer container({secureKeyValueStorageProvider.overrideWithValue(storage)});
    EXPECT_EQ(container.read(secureStorageRetryDelayProvider), 2000ms);
    runSync(container.read(secureSessionStoreProvider)->writeIdentity("{}"));
    EXPECT_EQ(storage->values.value(session_keys::identity), "{}");
}

} // namespace
