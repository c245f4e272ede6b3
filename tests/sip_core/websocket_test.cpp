/*
 * Drives TalvenetWebSocket against a real Qt WebSocket server on the loopback address and compares
 * the events it reports with an expected list. Opening, receiving and closing happen in the event
 * loop, so each test attaches its recorder before connecting and then waits, through waitUntil,
 * for a number of events. The rules under test are that each connection attempt ends in at most
 * one close report, that sending after a local disconnect throws, and that the same socket object
 * can connect again afterwards.
 */
#include "talvenet/exceptions.h"
#include "talvenet/transports/websocket.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/socket_event_recorder.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace talvenet;
using talvenet::testing::LogCapture;

TEST(TalvenetWebSocket, UrlForms)
{
    // The port appears in the SIP URI only when the URL names one, and the path is left out. The
    // scheme supplies both the transport parameter in lower case and the Via name in upper case.
    const struct
    {
        const char *url;
        const char *sipUri;
        const char *via;
    } good[] = {
        {"wss://pbx.example.com:7443/ws/path", "sip:pbx.example.com:7443;transport=wss", "WSS"},
        {"wss://pbx.example.com/ws", "sip:pbx.example.com;transport=wss", "WSS"},
        {"ws://127.0.0.1:8080", "sip:127.0.0.1:8080;transport=ws", "WS"},
    };
    for (const auto &c : good) {
        TalvenetWebSocket socket(c.url);
        EXPECT_EQ(socket.sip_uri(), c.sipUri);
        EXPECT_EQ(socket.via_transport(), c.via);
        EXPECT_EQ(socket.url(), c.url);
    }
    for (const char *url : {"https://pbx.example.com/", "WSS://pbx.example.com/"}) {
        LogCapture logs;
        try {
            TalvenetWebSocket socket(url);
            FAIL() << url;
        } catch (const TypeError &e) {
            EXPECT_EQ(e.message(), std::string("Invalid argument: ") + url);
        }
        EXPECT_EQ(logs.messages(LogLevel::error).size(), 1u);
    }
    // Text that is no URL at all fails as FormatException, a different type from the TypeError for
    // a wrong scheme.
    EXPECT_THROW(TalvenetWebSocket("not a url at all"), FormatException);
}

namespace {

// A scripted SIP-over-WebSocket peer on loopback.
struct Peer
{
    QWebSocketServer server{QStringLiteral("peer"), QWebSocketServer::NonSecureMode};
    // Null until the first handshake is complete, then replaced by each new connection. The server
    // owns the object, so tests must not delete it.
    QWebSocket *client = nullptr;
    QNetworkRequest handshake;
    std::vector<QString> received;

    Peer()
    {
        // Set before listening, so that the first handshake can already agree on the "sip"
        // subprotocol that the client offers.
        server.setSupportedSubprotocols({QStringLiteral("sip")});
        // Port 0 lets the system choose a free one, so tests running side by side do not collide.
        // url() reads the chosen port, so it is useful only once the server listens.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            // The server hands the connection over; it dies with the peer.
            client->setParent(&server);
            // The handshake request is copied because it is the one place where the client's extra
            // headers can be seen.
            handshake = client->request();
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [this](const QString &text) { received.push_back(text); });
        });
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(server.serverPort()); }
};

using Recorder = talvenet::testing::SocketEventRecorder;

} // namespace

TEST(TalvenetWebSocket, OpensSendsInOrderReceivesAndReportsServerClose)
{
    Peer peer;
    WebSocketSettings settings;
    settings.extraHeaders = {{"X-Token", "abc"}, {"X-Device", "d1"}};
    TalvenetWebSocket socket(peer.url(), settings);
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    ASSERT_EQ(recorder.events, std::vector<std::string>{"open"});
    ASSERT_TRUE(peer.client);
    EXPECT_EQ(peer.client->subprotocol(), QStringLiteral("sip"));
    EXPECT_EQ(peer.handshake.rawHeader("X-Token"), "abc");
    EXPECT_EQ(peer.handshake.rawHeader("X-Device"), "d1");

    // Sent without waiting in between, so the comparison below also proves that the order is kept.
    socket.send("first");
    socket.send("second");
    socket.send("third");
    ASSERT_TRUE(waitUntil([&] { return peer.received.size() == 3; }));
    EXPECT_EQ(peer.received, (std::vector<QString>{"first", "second", "third"}));

    // A message of nothing but white space is not reported. Three messages go out, but only two
    // events are added to "open", which makes the expected total three.
    peer.client->sendTextMessage(QStringLiteral(" \r\n"));
    // 0xE9 alone is not valid UTF-8, so it arrives intact only if binary data is passed on without
    // conversion to text.
    peer.client->sendBinaryMessage(QByteArray("\xE9", 1));
    peer.client->sendTextMessage(QStringLiteral("SIP/2.0 200 OK\r\n\r\n"));
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 3; }));
    EXPECT_EQ(recorder.events[1], "binary \xE9");
    EXPECT_EQ(recorder.events[2], "text SIP/2.0 200 OK\r\n\r\n");

    peer.client->close(QWebSocketProtocol::CloseCode(4000), QStringLiteral("bye"));
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 4; }));
    EXPECT_EQ(recorder.events[3], "close 0 4000 bye");
    EXPECT_FALSE(socket.isConnected());

    // The server closed: connecting again discards the old connection without a report.
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 5; }));
    EXPECT_EQ(recorder.events[4], "open");
    // Gives a late close report from the discarded connection a chance to arrive before the count
    // is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.size(), 5u);
}

TEST(TalvenetWebSocket, FailedOpeningReportsOnce500)
{
    // Binding and closing again yields a port number on which nothing is listening, so the
    // connection is refused quickly.
    QTcpServer closedPort;
    closedPort.listen(QHostAddress::LocalHost, 0);
    const auto port = closedPort.serverPort();
    closedPort.close();
    TalvenetWebSocket socket("ws://127.0.0.1:" + std::to_string(port));
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    // Let a trailing `disconnected` arrive, if any: it must not be reported again.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(recorder.events[0].starts_with("close 0 500 ")) << recorder.events[0];
    // The event must be longer than its fixed prefix, which means that a reason text was supplied.
    // The wording itself depends on the system and is not compared.
    EXPECT_GT(recorder.events[0].size(), std::string("close 0 500 ").size());
}

TEST(TalvenetWebSocket, LocalDisconnectReportsOnceAndRefusesSends)
{
    Peer peer;
    TalvenetWebSocket socket(peer.url());
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    socket.disconnect();
    // The second call must do nothing: one close event is expected for both.
    socket.disconnect();
    // The condition is never true, so this runs the event loop for the full time and lets an
    // unwanted second report appear.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"open", "close 0 0 Client send disconnect"}));
    try {
        socket.send("late");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "transport closed");
    }
}

TEST(TalvenetWebSocket, DisconnectDuringHandshakeDropsTheAttemptWithOneClose)
{
    Peer peer;
    TalvenetWebSocket socket(peer.url());
    Recorder recorder;
    recorder.attach(socket);
    LogCapture logs;
    // Static because the message handler is a plain function pointer, and a lambda that captures
    // cannot be converted to one. It outlives the test, so it is cleared in case the test is
    // repeated in the same process.
    static std::vector<QString> warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.push_back(text);
        });
    socket.connect();
    // No event loop runs between the two calls, so the handshake cannot have finished and the
    // disconnect meets an attempt still under way.
    socket.disconnect();
    // Long enough for a handshake on loopback to have completed had the attempt gone on.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // Restored before the first check, so later output and other tests do not end up in the list
    // of warnings.
    qInstallMessageHandler(previous);
    // The attempt is dropped, not closed like an open connection: nothing is written to it.
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"close 0 0 Client send disconnect"});
    EXPECT_FALSE(socket.isConnected());
    EXPECT_FALSE(socket.isConnecting());
    const auto debug = logs.messages(LogLevel::debug);
    // One log line for the close and none for a connection show that the dropped attempt did not
    // complete quietly in the background.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "WebSocket " + peer.url() + " closed"), 1);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Web Socket is now connected"), 0);
    EXPECT_TRUE(logs.messages(LogLevel::error).empty());
    try {
        socket.send("late");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "transport closed");
    }
    // The peer never holds a connection that the client has given up on.
    EXPECT_TRUE(waitUntil(
        [&] { return !peer.client || peer.client->state() == QAbstractSocket::UnconnectedState; }));

    // A later connect opens afresh and is reported as usual.
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events[1], "open");
    EXPECT_TRUE(socket.isConnected());
}
