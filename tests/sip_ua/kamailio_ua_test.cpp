// The user agent against a real Kamailio registrar over pinned WSS on loopback: digest-answered
// registration, refresh before expiry, un-REGISTER at stop and registration again after the
// server restarts. The stack's timers run on the manual clock; the network is real.
#include "talvenet/event_manager/events.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/registrator.h"
#include "talvenet/settings.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/ua.h"

#include "support/kamailio/kamailio_test.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/transport_callbacks.h"
#include "support/wait_until.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(10);

class KamailioUaTest : public KamailioTest
{
protected:
    void TearDown() override
    {
        ua.reset();
        KamailioTest::TearDown();
    }

    void makeUa(int expires)
    {
        Settings settings;
        settings.uri = URI("sip", "alice", "localhost");
        settings.password = "alice-secret";
        settings.transport_type = TransportType::WS;
        settings.instance_id = "5f0c6a7e-2b1d-4c3e-8a9f-0d1e2f3a4b5c";
        settings.register_expires = std::chrono::seconds(expires);
        WebSocketSettings socketSettings;
        const QByteArray ca = kamailio->caPem();
        socketSettings.httpClientFactory = [ca]() -> std::optional<QSslConfiguration> {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromData(ca, QSsl::Pem));
            return tls;
        };
        settings.sockets.push_back(
            std::make_unique<TalvenetWebSocket>(kamailio->wssUrl(), socketSettings));
        ua = std::make_unique<UA>(settings);
        ua->on<EventRegistered>(listener, [this](const EventRegistered &e) {
            events.push_back("registered " + std::to_string(e.cause.status_code.value_or(-1)));
        });
        ua->on<EventUnregister>(listener, [this](const EventUnregister &e) {
            events.push_back("unregister " + std::to_string(e.cause.status_code.value_or(-1)) +
                             " " + e.cause.cause.value_or(""));
        });
        ua->on<EventRegistrationFailed>(listener, [this](const EventRegistrationFailed &e) {
            events.push_back("failed " + std::to_string(e.cause.status_code.value_or(-1)));
        });
        ua->on<EventSocketDisconnected>(listener,
                                        [this](const auto &) { events.push_back("disconnected"); });
    }

    bool seen(const std::string &event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    ManualTimerService clock;
    std::unique_ptr<UA> ua;
    std::vector<std::string> events;
    Listener listener;
};

} // namespace

TEST_F(KamailioUaTest, RegistersRefreshesAndUnregistersOnStop)
{
    makeUa(10);
    ua->start();
    ASSERT_TRUE(waitUntil([&] { return ua->isRegistered(); }, kWait))
        << kamailio->log().toStdString();
    EXPECT_EQ(events, std::vector<std::string>{"registered 200"});
    // The first REGISTER was challenged and answered with the HA1 stored in place of the password.
    EXPECT_EQ(ua->registrator().cseq(), 2);
    EXPECT_EQ(ua->configuration().realm, "localhost");
    EXPECT_FALSE(ua->configuration().password);

    // Granted 10 s: the refresh goes out 5 s later, is challenged again and accepted.
    clock.advance(0);
    EXPECT_EQ(clock.nextDueIn(), 5000);
    clock.advance(5000);
    ASSERT_TRUE(waitUntil(
        [&] { return ua->registrator().refreshPending() && !ua->registrator().registering(); },
        kWait))
        << kamailio->log().toStdString();
    EXPECT_GE(ua->registrator().cseq(), 3);
    EXPECT_TRUE(ua->isRegistered());
    EXPECT_EQ(events, std::vector<std::string>{"registered 200"}); // a refresh reports nothing

    ua->stop();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }, kWait))
        << kamailio->log().toStdString();
    EXPECT_EQ(events[1], "unregister 200 unregistered");
    clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return !ua->isConnected(); }, kWait));
}

TEST_F(KamailioUaTest, RegistersAgainAfterTheServerRestarts)
{
    makeUa(60);
    ua->start();
    ASSERT_TRUE(waitUntil([&] { return ua->isRegistered(); }, kWait))
        << kamailio->log().toStdString();
    kamailio->stop();
    ASSERT_TRUE(waitUntil([&] { return seen("unregister 0 unregistered"); }, kWait));
    EXPECT_FALSE(ua->isRegistered());
    EXPECT_EQ(ua->status(), UAStatus::notReady);

    ASSERT_TRUE(kamailio->start()) << kamailio->log().toStdString();
    clock.advance(clock.nextDueIn()); // the transport's reconnection delay
    ASSERT_TRUE(waitUntil([&] { return ua->isRegistered(); }, kWait))
        << kamailio->log().toStdString();
    EXPECT_EQ(ua->status(), UAStatus::ready);
    EXPECT_EQ(std::count(events.begin(), events.end(), "registered 200"), 2);
    ua->stop();
    ASSERT_TRUE(waitUntil([&] { return seen("unregister 200 unregistered"); }, kWait));
}

TEST_F(KamailioUaTest, SameInstanceAfterRestartKeepsOneBinding)
{
    // A restart makes the next user agent of the device before the server has seen the old one
    // go (its connection is still open here, as this registrar drops the bindings of a closed
    // connection). The same instance id lets the registrar replace the old binding.
    std::vector<std::string> okContacts;
    std::unique_ptr<UA> previous;
    std::vector<std::unique_ptr<TransportTap>> taps; // released before the user agents
    for (int run = 0; run < 2; ++run) {
        makeUa(60);
        taps.push_back(std::make_unique<TransportTap>(
            *ua->transport(), [&okContacts](const std::string &text) {
                if (text.starts_with("SIP/2.0 200") && text.find("REGISTER") != std::string::npos)
                    okContacts.push_back(text);
            }));
        ua->start();
        ASSERT_TRUE(waitUntil([&] { return ua->isRegistered(); }, kWait))
            << kamailio->log().toStdString();
        if (run == 0)
            previous = std::move(ua);
    }
    ASSERT_GE(okContacts.size(), 2u);
    const std::string &last = okContacts.back();
    std::size_t bindings = 0;
    for (auto pos = last.find("+sip.instance"); pos != std::string::npos;
         pos = last.find("+sip.instance", pos + 1))
        ++bindings;
    EXPECT_EQ(bindings, 1u) << last;
}
