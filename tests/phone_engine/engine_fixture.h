/*
 * Runs the real phone engine against a Kamailio network and lets tests wait for what it reports.
 * SetUp brings up the network, then the engine, then an event log attached to that engine;
 * online() afterwards registers account 101. Tests drive the engine directly and read the log
 * through count, last and waitFor, which look at everything logged since the log was created. A
 * test that replaces the engine must therefore drop the old log first.
 */
#pragma once

#include "support/phone/phone_engine_event_log.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/talvenet/log_capture.h"
#include "support/wait_until.h"

#include "features/phone/talvenet_phone_engine.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "talvenet/grammar/grammar.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

inline constexpr auto kWait = std::chrono::seconds(20);

// The real phone engine against PhoneNetwork: account 101 provisioned, events logged.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        // The sink is set through a static call and not on an object of this fixture, so TearDown
        // has to put it back for the tests that follow.
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        // Shared with each engine that makeEngine() builds, so a second engine finds what the
        // first one stored, as a restarted app would.
        storage = std::make_shared<halvestra::InMemorySecureKeyValueStorage>();
        engine = makeEngine();
        log = std::make_unique<PhoneEngineEventLog>(*engine);
    }
    void TearDown() override
    {
        // The log was built on a reference to the engine, so it goes first.
        log.reset();
        engine.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    std::unique_ptr<halvestra::TalvenetPhoneEngine> makeEngine(double toneHz = 440)
    {
        return std::make_unique<halvestra::TalvenetPhoneEngine>(storage,
                                                                PhoneNetwork::engineMedia(toneHz));
    }

    void start(const halvestra::PhoneCredentials &credentials)
    {
        runSync(engine->start(credentials, QStringLiteral("Anna Nowak"), network->socketTls()));
    }
    // Started with account 101 and registered.
    bool online(const QString &tag = QStringLiteral("a1"))
    {
        // The tag sets credentials of the same account apart: "a1" gives the user name 101-a1.
        start(network->credentials(QStringLiteral("101"), tag));
        return waitUntil([&] { return engine->isRegistered(); }, kWait);
    }

    template<typename Event>
    int count() const
    {
        int n = 0;
        for (const halvestra::PhoneEngineEvent &event : log->events)
            n += std::holds_alternative<Event>(event) ? 1 : 0;
        return n;
    }
    // Searches from the newest event back and returns a copy, which stays valid as the log grows.
    // It is empty when no such event was logged, so wait before dereferencing it.
    template<typename Event>
    std::optional<Event> last() const
    {
        for (auto it = log->events.rbegin(); it != log->events.rend(); ++it)
            if (const auto *event = std::get_if<Event>(&*it))
                return *event;
        return std::nullopt;
    }
    // `n` is a total and not a number of new events: the default is met at once if an earlier call
    // already logged one.
    template<typename Event>
    bool waitFor(int n = 1)
    {
        return waitUntil([&] { return count<Event>() >= n; }, kWait);
    }

    // The engine's own session of a call.
    std::shared_ptr<talvenet::RTCSession> sessionOf(const QString &callId) const
    {
        // Null both before the engine has a SIP helper and for an id it does not know.
        if (!engine->sipHelper())
            return nullptr;
        const auto *call = engine->sipHelper()->calls().find(callId.toStdString());
        return call ? (*call)->session() : nullptr;
    }

    // Members are destroyed in reverse order, so the network, declared first, outlives the engine
    // that talks to it.
    std::unique_ptr<PhoneNetwork> network;
    std::shared_ptr<halvestra::InMemorySecureKeyValueStorage> storage;
    std::unique_ptr<halvestra::TalvenetPhoneEngine> engine;
    std::unique_ptr<PhoneEngineEventLog> log;
};
