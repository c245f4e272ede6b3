#pragma once

#include "platform/lifecycle/app_lifecycle.h"
#include "platform/network/network_watch.h"
#include "platform/session/stored_session.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/clock/manual_clock.h"

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>

class FakePbx;

// The lifecycle the test moves by hand.
class ManualLifecycle final : public halvestra::AppLifecycle
{
public:
    std::optional<halvestra::AppLifecycleState> state() const override { return m_state; }
    void set(halvestra::AppLifecycleState state)
    {
        m_state = state;
        Q_EMIT stateChanged(state);
    }

private:
    std::optional<halvestra::AppLifecycleState> m_state;
};

// Network returns the test announces.
class ManualNetworkWatch final : public halvestra::NetworkWatch
{
public:
    void pulse() { Q_EMIT changes(); }
};

// The signed-in session the test chooses, with the trust whose pin the link decides for.
struct TestSession
{
    std::shared_ptr<const halvestra::StoredSession> session;
    std::shared_ptr<const halvestra::PbxTrust> trust;
    bool operator==(const TestSession &) const = default;
};

class TestSessionController final : public halvestra::StateController<std::optional<TestSession>>
{
public:
    void set(std::optional<TestSession> session) { setState(std::move(session)); }
};

// The chat's providers over a manual clock, lifecycle and network, in-memory secure storage, a
// cache file in a temporary folder and the fake PBX on loopback TLS (CA A). The session comes
// from the test, not from the sign-in state machine.
class ChatTestApp
{
public:
    explicit ChatTestApp(FakePbx &pbx, std::vector<halvestra::ProviderOverride> extra = {});
    ~ChatTestApp();

    // Signs in with this token at this address; the trust (if any) is also the stored one.
    void signIn(const QString &apiUrl, const QString &token,
                std::shared_ptr<const halvestra::PbxTrust> trust = nullptr);
    void signOut();
    // The pinned trust of CA A, learned on first use or not.
    static std::shared_ptr<const halvestra::PbxTrust> trustOfCaA(bool firstUse,
                                                                 bool withAuthority = true);

    halvestra::ProviderContainer &container() { return *m_container; }
    // A new run over the same storage, cache file and PBX.
    void restart();

    FakePbx &pbx;
    ManualClock clock;
    std::shared_ptr<ManualLifecycle> lifecycle = std::make_shared<ManualLifecycle>();
    std::shared_ptr<ManualNetworkWatch> network = std::make_shared<ManualNetworkWatch>();
    std::shared_ptr<halvestra::InMemorySecureKeyValueStorage> storage =
        std::make_shared<halvestra::InMemorySecureKeyValueStorage>();
    QTemporaryDir dir;
    // A page limit the cache's writer applies before each write, as a full disk refuses pages;
    // 0 for none.
    std::shared_ptr<std::atomic<qint64>> cachePageLimit = std::make_shared<std::atomic<qint64>>(0);

private:
    std::vector<halvestra::ProviderOverride> overrides();

    std::vector<halvestra::ProviderOverride> m_extra;
    std::unique_ptr<halvestra::ProviderContainer> m_container;
};
