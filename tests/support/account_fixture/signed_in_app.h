#pragma once

#include "runtime/providers/provider_container.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "support/clock/manual_clock.h"
#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace halvestra {
class AuthController;
}

// One run of the app against the fake PBX over pinned loopback TLS: a container with the test
// seams (in-memory secure storage, a fixed device identity, a counted collaboration wipe, every
// timer on a manual clock), signed in by pairing when asked.
class SignedInApp
{
public:
    // countWipes false keeps the app's own collaboration wipe.
    explicit SignedInApp(std::vector<halvestra::ProviderOverride> extra = {},
                         bool countWipes = true);
    ~SignedInApp();

    // Pairs this device with a fresh code and waits until the state is signed in; its device
    // record on the PBX is "dev-1", current and with full access.
    void signIn();
    // Waits until the stored session has been read (signed out unless one was stored).
    void settle();
    void signOut();
    halvestra::AuthController *auth() const;

    FakePbx pbx;
    std::shared_ptr<halvestra::InMemorySecureKeyValueStorage> storage =
        std::make_shared<halvestra::InMemorySecureKeyValueStorage>();
    std::shared_ptr<int> wipes = std::make_shared<int>(0);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<halvestra::ProviderContainer> container;
};

// A device of the number as the PBX lists it: DeviceJson("p1", "Pixel").limited().json().
class DeviceJson
{
public:
    DeviceJson(QString id, QString name);

    DeviceJson &on(const QString &platform);
    DeviceJson &limited();
    DeviceJson &current();
    DeviceJson &seen(const QDateTime &lastSeenAt);
    DeviceJson &from(const QDateTime &contentFrom);
    DeviceJson &confirmedBy(const QString &confirmation, const QStringList &phones = {});
    QJsonObject json() const;

private:
    QJsonObject m_object;
};
