/*
 * Runs the TCP socket against a real Qt server on loopback, so the results come through the event
 * loop. The recorder turns the socket's callbacks into "open", "text ..." and "close ..." entries,
 * and the tests wait for an entry before they compare the list. Sent text must reach the peer byte
 * for byte, and received bytes must come back as whole SIP messages. However a connection ends,
 * its close is reported once, and settle() gives a second report time to show up.
 */
#include "talvenet/exceptions.h"
#include "talvenet/transports/tcp_socket.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/socket_event_recorder.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace talvenet;
using talvenet::testing::LogCapture;

namespace {

// A SIP peer over TCP on loopback that records the raw bytes it receives.
struct Peer
{
    QTcpServer server;
    // Null until the server has handled the new connection, which may be after the socket under
    // test has reported "open". Tests therefore wait for both before using it. The server owns the
    // object, and a later connection replaces the pointer.
    QTcpSocket *client = nullptr;
    QByteArray received;

    Peer()
    {
        // Port 0 lets the system pick a free port, so tests do not collide; port() then reads the
        // chosen one.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client,
                             [this] { received += client->readAll(); });
        });
    }
    std::string port() const { return std::to_string(server.serverPort()); }
    // Writes and waits until the bytes have left, so that separate writes arrive separately.
    void write(const std::string &bytes)
    {
        client->write(bytes.data(), qint64(bytes.size()));
        client->flush();
        waitUntil([&] { return client->bytesToWrite() == 0; });
    }
};

using Recorder = talvenet::testing::SocketEventRecorder;

// The length is counted in bytes, so the six bytes of the four-character UTF-8 body used below
// give Content-Length 6.
std::string message(const std::string &status, const std::string &body)
{
    return "SIP/2.0 " + status +
           "\r\nCSeq: 1 REGISTER\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// The condition never becomes true, so each call uses up the full 100 ms. Call it before checking
// that something did not happen.
void settle()
{
    // Lets trailing socket signals arrive; they must not be reported again.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
}

} // namespace

TEST(TalvenetTcpSocket, AddressesAndRefusedConfigurations)
{
    LogCapture logs;
    TalvenetTcpSocket socket("pbx.example.com", "5070");
    EXPECT_EQ(socket.sip_uri(), "sip:pbx.example.com:5070;transport=tcp");
    EXPECT_EQ(socket.via_transport(), "TCP");
    EXPECT_TRUE(logs.contains(LogLevel::debug, "new() [host:pbx.example.com:5070]"));
    EXPECT_TRUE(
        logs.contains(LogLevel::debug, "TCPC SIP URI: sip:pbx.example.com:5070;transport=tcp"));
    // An IPv6 address needs brackets in the URI, or its colons could not be told from the one
    // before the port.
    EXPECT_EQ(TalvenetTcpSocket("::1", "5060").sip_uri(), "sip:[::1]:5060;transport=tcp");

    // 0 and 65536 lie just outside the valid port range of 1 to 65535, and "50x" must not be read
    // as 50.
    const struct
    {
        const char *host;
        const char *port;
        const char *error;
    } refused[] = {
        {"", "5060", "Invalid argument: _host"},
        {"127.0.0.1", "", "Invalid argument: _port"},
        {"127.0.0.1", "0", "Invalid argument: _port"},
        {"127.0.0.1", "65536", "Invalid argument: _port"},
        {"127.0.0.1", "50x", "Invalid argument: _port"},
    };
    for (const auto &c : refused) {
        // The constructor accepts these values; the refusal comes from connect().
        TalvenetTcpSocket bad(c.host, c.port);
        try {
            bad.connect();
            FAIL() << c.host << " " << c.port;
        } catch (const TypeError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
        // A refused connect() must leave the socket idle, not stuck in the connecting state.
        EXPECT_FALSE(bad.isConnecting());
    }
}

TEST(TalvenetTcpSocket, FramesTheStreamSendsInOrderAndReportsServerCloseOnce)
{
    Peer peer;
    TalvenetTcpSocket socket("127.0.0.1", peer.port());
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    // Opening is asynchronous: connect() returns before there is any result.
    EXPECT_TRUE(socket.isConnecting());
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty() && peer.client; }));
    ASSERT_EQ(recorder.events, std::vector<std::string>{"open"});
    EXPECT_TRUE(socket.isConnected());
    EXPECT_FALSE(socket.isConnecting());

    const std::string first = "REGISTER sip:example.com SIP/2.0\r\nContent-Length: 0\r\n\r\n";
    const std::string second = message("200 OK", "z\xC3\xB3\xC5\x82w");
    socket.send(first);
    socket.send(second);
    // TCP may join or split the two writes, so the wait is for the total size, not for a number of
    // reads.
    ASSERT_TRUE(
        waitUntil([&] { return peer.received.size() == qsizetype(first.size() + second.size()); }));
    EXPECT_EQ(peer.received.toStdString(), first + second);

    // Two messages and a keep-alive in one write, then one message cut inside its header and
    // inside its body.
    const std::string a = message("100 Trying", "");
    const std::string b = message("180 Ringing", "ring\r\n\r\nring");
    const std::string c = message("200 OK", "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n");
    // Three entries are expected afterwards, "open" and two messages, because the keep-alive
    // between them gives none.
    peer.write(a + "\r\n\r\n" + b);
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 3; }));
    // The cuts fall after "SIP/2.0 20" and ten bytes before the end, which leaves 21 of the 31
    // body bytes delivered so far.
    peer.write(c.substr(0, 10));
    peer.write(c.substr(10, c.size() - 20));
    settle();
    // Still three entries: neither the cut header nor the short body may be reported early.
    EXPECT_EQ(recorder.events.size(), 3u);
    peer.write(c.substr(c.size() - 10));
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 4; }));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"open", "text " + a, "text " + b, "text " + c}));

    // A message that arrives together with the end of the connection is still delivered.
    peer.client->write(a.data(), qint64(a.size()));
    peer.client->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return recorder.closes() == 1; }));
    settle();
    ASSERT_EQ(recorder.events.size(), 6u);
    // The message must come before the close. A socket that reported the close without first
    // reading what had arrived would lose it.
    EXPECT_EQ(recorder.events[4], "text " + a);
    // Only the start is compared, because the reason text comes from the system.
    EXPECT_TRUE(recorder.events[5].starts_with("close 0 500 ")) << recorder.events[5];
    EXPECT_FALSE(socket.isConnected());

    // Connecting again after the server's close discards the old connection without a report.
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 7; }));
    EXPECT_EQ(recorder.events[6], "open");
    // Gives the old connection time for a late close report, which would make an eighth entry.
    settle();
    EXPECT_EQ(recorder.events.size(), 7u);
}

TEST(TalvenetTcpSocket, MalformedStreamDeliversWhatCameBeforeThenClosesOnce)
{
    Peer peer;
    TalvenetTcpSocket socket("127.0.0.1", peer.port());
    Recorder recorder;
    recorder.attach(socket);
    LogCapture logs;
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty() && peer.client; }));
    const std::string good = message("100 Trying", "");
    // All three parts go out in one write. The last one is valid, but it follows a length that
    // cannot be read, so its start is unknown and it must not be delivered.
    peer.write(good + "SIP/2.0 200 OK\r\nContent-Length: ten\r\n\r\n" + good);
    ASSERT_TRUE(waitUntil([&] { return recorder.closes() == 1; }));
    settle();
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"open", "text " + good,
                                        "close 0 500 invalid Content-Length: \"ten\""}));
    // One error line for the whole failure, even though more bytes followed the bad header.
    EXPECT_EQ(logs.messages(LogLevel::error).size(), 1u);
    // The connection is gone: the peer sees it end.
    EXPECT_TRUE(
        waitUntil([&] { return peer.client->state() == QAbstractSocket::UnconnectedState; }));
}

TEST(TalvenetTcpSocket, FailedOpeningReportsOnce500)
{
    QTcpServer closedPort;
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused.
    closedPort.listen(QHostAddress::LocalHost, 0);
    const auto port = std::to_string(closedPort.serverPort());
    closedPort.close();
    TalvenetTcpSocket socket("127.0.0.1", port);
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    settle();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(recorder.events[0].starts_with("close 0 500 ")) << recorder.events[0];
    // The entry must be longer than its fixed start, which means that some reason text is given.
    EXPECT_GT(recorder.events[0].size(), std::string("close 0 500 ").size());
    EXPECT_FALSE(socket.isConnecting());
}

TEST(TalvenetTcpSocket, LocalDisconnectReportsOnceAndRefusesSends)
{
    Peer peer;
    TalvenetTcpSocket socket("127.0.0.1", peer.port());
    Recorder recorder;
    recorder.attach(socket);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty() && peer.client; }));
    socket.disconnect();
    // The second call finds the socket already closed and must not add another report.
    socket.disconnect();
    // Data that was on its way is not passed on after the local close.
    peer.write(message("200 OK", ""));
    settle();
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"open", "close 0 0 Client send disconnect"}));
    // Unlike the transport, which returns false, the socket throws when there is no connection.
    try {
        socket.send("late");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "transport closed");
    }
    EXPECT_TRUE(
        waitUntil([&] { return peer.client->state() == QAbstractSocket::UnconnectedState; }));

    // A disconnect while still opening is reported once too.
    TalvenetTcpSocket opening("127.0.0.1", peer.port());
    Recorder second;
    second.attach(opening);
    opening.connect();
    // Follows connect() directly, so the opening has had no chance to finish. There must be no
    // "open" entry, neither before the close nor after it.
    opening.disconnect();
    settle();
    EXPECT_EQ(second.events, std::vector<std::string>{"close 0 0 Client send disconnect"});
}
