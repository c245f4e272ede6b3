// A user agent whose server keeps dropping it reconnects again and again: every round must leave
// nothing behind (platform sockets, their timers, transactions, request senders).
#include "talvenet/event_manager/events.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/settings.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/ua.h"

#include "support/talvenet/live_qobjects.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Accepts every connection and closes it as soon as the first SIP message arrives.
struct DroppingServer
{
    QWebSocketServer server{QStringLiteral("dropping"), QWebSocketServer::NonSecureMode};
    int messages = 0;

    DroppingServer()
    {
        server.setSupportedSubprotocols({QStringLiteral("sip")});
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            QWebSocket *client = server.nextPendingConnection();
            QObject::connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QWebSocket::textMessageReceived, client, [this, client] {
                ++messages;
                client->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
            });
        });
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(server.serverPort()); }
};

} // namespace

TEST(Reconnect, RepeatedDropsLeaveNothingBehind)
{
    Grammar::setOutputSink([](std::string_view) {});
    ManualTimerService clock;
    DroppingServer peer;
    LiveQObjects objects;

    Settings settings;
    settings.uri = URI("sip", "1001", "127.0.0.1");
    settings.password = "pw";
    settings.transport_type = TransportType::WS;
    settings.sockets.push_back(std::make_unique<TalvenetWebSocket>(peer.url()));
    UA ua(settings);
    int drops = 0;
    Listener listener = ua.on<EventSocketDisconnected>([&](const auto &) { ++drops; });
    ua.start();

    std::int64_t baseline = 0;
    for (int round = 1; round <= 20; ++round) {
        ASSERT_TRUE(waitUntil([&] { return drops == round; })) << "round " << round;
        // Every REGISTER of the round failed with the transport and left the bag.
        EXPECT_EQ(ua.transactions().countTransactions(), 0u);
        EXPECT_TRUE(ua.transport()->isRecoveryPending());
        if (round == 3) {
            // Qt makes some objects once, on first use; from here on the count must hold.
            waitUntil([] { return false; }, std::chrono::milliseconds(50));
            baseline = objects.count();
        }
        clock.advance(clock.nextDueIn());
    }
    ASSERT_TRUE(waitUntil([&] { return drops == 21; }));
    EXPECT_EQ(peer.messages, 21); // one REGISTER per round
    EXPECT_TRUE(waitUntil([&] { return objects.count() <= baseline; }))
        << objects.count() - baseline << " objects more than after round 3";
    ua.stop();
    Grammar::setOutputSink(nullptr);
}
