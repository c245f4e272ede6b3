/*
 * Drives the transport's connection state machine without network or real time. Scripted sockets
 * are opened and closed by hand, a manual clock releases the reconnection timers, and scripted
 * random numbers fix the back-off and the socket choice. What the transport tells its listener is
 * collected as text in one ordered list, so a test can check both the content and the order of
 * reports. A lost connection leads to a wait, a new socket choice and another attempt, until an
 * opening succeeds or disconnect() ends the recovery.
 */
#include "talvenet/exceptions.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transports/socket_interface.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_random_source.h"
#include "support/talvenet/scripted_socket.h"
#include "support/talvenet/transport_callbacks.h"

#include <gtest/gtest.h>

using namespace talvenet;
using talvenet::testing::LogCapture;
using talvenet::testing::ManualTimerService;
using talvenet::testing::ScriptedRandomSource;
using talvenet::testing::ScriptedSocket;
using talvenet::testing::TransportCallbacks;

namespace {

struct Fixture
{
    // The clock and the random source are declared before the transport, so they exist when it is
    // built and are destroyed after it.
    ManualTimerService clock;
    ScriptedRandomSource random;
    // Points to the first socket, "s0", which the transport owns. It stays on s0 even when the
    // transport switches to another socket.
    ScriptedSocket *socket = nullptr;
    std::unique_ptr<SocketTransport> transport;
    std::vector<std::string> events;
    TransportCallbacks callbacks;

    explicit Fixture(int sockets = 1)
    {
        std::vector<std::unique_ptr<TalvenetSocketInterface>> list;
        for (int i = 0; i < sockets; ++i)
            list.push_back(std::make_unique<ScriptedSocket>("s" + std::to_string(i)));
        // The pointer must be taken before the list is moved into the transport on the next line.
        socket = static_cast<ScriptedSocket *>(list.front().get());
        transport = std::make_unique<SocketTransport>(std::move(list));
        transport->setListener(&callbacks);
        callbacks.onconnecting = [this](TalvenetSocketInterface *s, int attempts) {
            events.push_back("connecting " + static_cast<ScriptedSocket *>(s)->name + " " +
                             std::to_string(attempts));
        };
        callbacks.onconnect = [this](SocketTransport *) { events.push_back("connect"); };
        callbacks.ondisconnect = [this](TalvenetSocketInterface *, const ErrorCause &cause) {
            events.push_back("disconnect " + cause.toString());
        };
        callbacks.ondata = [this](SocketTransport *, const std::string &text) {
            events.push_back("data " + text);
        };
    }
};

} // namespace

TEST(SocketTransport, RefusesAnEmptySocketList)
{
    try {
        SocketTransport transport({});
        // Reached only if the constructor accepts the empty list, which fails the test.
        FAIL();
    } catch (const TypeError &e) {
        EXPECT_EQ(e.message(), "invalid argument: Must recieve atleast 1 web socket");
    }
}

TEST(SocketTransport, ConnectSendAndData)
{
    LogCapture logs;
    Fixture f;
    EXPECT_FALSE(f.transport->send("early"));
    EXPECT_TRUE(logs.contains(LogLevel::error, "unable to send message, transport is not "
                                               "connected. Current state is "
                                               "TransportStatus.disconnected"));
    f.transport->connect();
    // A second connect() while the first is still opening only logs; the socket must not be asked
    // to connect twice.
    f.transport->connect();
    EXPECT_TRUE(logs.contains(LogLevel::debug, "Transport is connecting"));
    EXPECT_EQ(f.socket->connects, 1);
    EXPECT_FALSE(f.transport->send("still opening"));
    f.socket->open();
    EXPECT_EQ(f.transport->status(), TransportStatus::connected);
    EXPECT_TRUE(f.transport->send("OPTIONS sip:x SIP/2.0\r\n\r\n"));
    // Only the third text is here: the two refused ones were not queued for sending once the
    // connection opened.
    EXPECT_EQ(f.socket->sent, std::vector<std::string>{"OPTIONS sip:x SIP/2.0\r\n\r\n"});

    // A lone CR LF is a keep-alive answer, so it is logged and gives no data event. The next text
    // only begins with CR LF and is passed on whole, with those two characters kept.
    f.socket->ondata({"\r\n", false});
    f.socket->ondata({"\r\nX", false});
    f.socket->ondata({std::string("a\xE9", 2), true}); // binary: one character per byte
    // The binary byte E9 becomes the character U+00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(f.events, (std::vector<std::string>{"connecting s0 0", "connect", "data \r\nX",
                                                  "data a\xC3\xA9"}));
    EXPECT_TRUE(logs.contains(LogLevel::debug, "received message with CRLF Keep Alive response"));
}

TEST(SocketTransport, ServerCloseReconnectsWithBackoff)
{
    LogCapture logs;
    Fixture f;
    // The values are used up in this order, so another random draw in the transport would shift
    // the waits expected below.
    f.random.doubles = {0.99, 0.99, 0.5}; // back-off, socket choice, back-off
    f.transport->connect();
    f.socket->open();
    f.socket->closeByServer(1006, "gone");
    EXPECT_EQ(f.events.back(), "disconnect Code: [1006], Cause: error, Reason: gone");
    EXPECT_EQ(f.transport->sockets()[0].status, SocketStatus::error);
    // Attempt 1: floor(0.99 * 2 + 1) = 2 s.
    EXPECT_TRUE(logs.contains(LogLevel::debug,
                              "reconnection attempt: 1. next connection attempt in 2 seconds"));
    // One millisecond short of the 2 s wait nothing may happen; the next one starts the attempt.
    f.clock.advance(1999);
    EXPECT_EQ(f.socket->connects, 1);
    f.clock.advance(1);
    EXPECT_EQ(f.socket->connects, 2);
    EXPECT_EQ(f.events.back(), "connecting s0 1");
    // Opening fails again: attempt 2 waits floor(0.5 * 4 + 1) = 3 s.
    f.socket->closeByServer(500, "handshake failed");
    EXPECT_TRUE(logs.contains(LogLevel::debug,
                              "reconnection attempt: 2. next connection attempt in 3 seconds"));
    f.clock.advance(3000);
    f.socket->open();
    // Only a successful opening resets the counter. The failed one before it had raised the
    // counter to 2.
    EXPECT_EQ(f.transport->reconnectionAttempts(), 0);
    // A later loss starts from the first attempt again.
    f.socket->closeByServer(1001, "bye");
    EXPECT_EQ(f.transport->reconnectionAttempts(), 1);
}

TEST(SocketTransport, DisconnectIsReportedOnceAndStopsRecovery)
{
    Fixture f;
    f.transport->connect();
    f.socket->open();
    f.socket->closeByServer(1006, "gone");
    ASSERT_TRUE(f.transport->isRecoveryPending());
    // Drops the earlier reports, so the comparisons below see only what follows the local
    // disconnect.
    f.events.clear();
    // The connection is already lost at this point, yet the listener still gets one report for the
    // local close, and the waiting attempt is dropped.
    f.transport->disconnect(); // between two attempts
    EXPECT_EQ(f.events, std::vector<std::string>{
                            "disconnect Code: [0], Cause: disconnect, Reason: close by local"});
    EXPECT_FALSE(f.transport->isRecoveryPending());
    // 60 s is twice the longest back-off, so an attempt that was still scheduled would show up
    // here.
    f.clock.advance(60000);
    EXPECT_EQ(f.socket->connects, 1);
    // A late close report of the socket starts nothing.
    f.socket->closeByServer(1006, "late");
    f.clock.advance(60000);
    EXPECT_EQ(f.socket->connects, 1);
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(SocketTransport, ConnectWhilePendingLeavesTheTimerHarmless)
{
    Fixture f;
    f.transport->connect();
    f.socket->closeByServer(500, "refused");
    // Does not wait for the back-off: the second connection attempt starts within this call.
    f.transport->connect(); // at once
    EXPECT_EQ(f.socket->connects, 2);
    f.socket->open();
    // Runs past the time of the attempt that was pending before the manual connect(). It must not
    // disturb the open connection with a third attempt.
    f.clock.advance(60000);
    EXPECT_EQ(f.socket->connects, 2);
}

TEST(SocketTransport, OnconnectingMayStopTheAttempt)
{
    Fixture f;
    // Replaces the recording callback. The transport has to look at its state again after calling
    // the listener, or it would open a socket that has just been given up.
    f.callbacks.onconnecting = [&](TalvenetSocketInterface *, int) { f.transport->disconnect(); };
    f.transport->connect();
    EXPECT_EQ(f.socket->connects, 0);
}

TEST(SocketTransport, BackoffStaysWithinBounds)
{
    const RecoveryOptions options;
    // The wait is floor(r * 2^attempt + 1) seconds, kept between 2 and 30. Here 0 * 2 + 1 gives 1,
    // which is raised to 2; for attempt 3 and 0.999 it is floor(8.992) = 8.
    EXPECT_EQ(SocketTransport::backoff(1, 0.0, options), std::chrono::seconds(2));
    EXPECT_EQ(SocketTransport::backoff(1, 0.999, options), std::chrono::seconds(2));
    EXPECT_EQ(SocketTransport::backoff(3, 0.999, options), std::chrono::seconds(8));
    EXPECT_EQ(SocketTransport::backoff(4, 0.5, options), std::chrono::seconds(9));
    // These attempts sit where the power gets too big: 2^31 for an int, 2^64 for a 64-bit integer,
    // 2^1100 for a double. An infinite power times r = 0.0 would be NaN, and the result must still
    // lie within the bounds.
    for (int attempt : {5, 10, 31, 32, 64, 100, 1100, std::numeric_limits<int>::max()}) {
        for (double r : {0.0, 0.5, 0.999999}) {
            const auto k = SocketTransport::backoff(attempt, r, options).count();
            EXPECT_GE(k, 2);
            EXPECT_LE(k, 30);
        }
    }
    EXPECT_EQ(SocketTransport::backoff(100, 0.5, options), std::chrono::seconds(30));
}

TEST(SocketTransport, FailedSocketIsAvoidedUntilAllFailed)
{
    Fixture f(2);
    f.random.doubles = {0.0};
    f.transport->connect();
    f.socket->closeByServer(500, "down");
    // Attempt 1 waits 2 s whatever the random value is, since floor(r * 2 + 1) is at most 2 for r
    // below 1.
    f.clock.advance(2000);
    EXPECT_EQ(f.events.back(), "connecting s1 1");
    // The transport now uses s1, which f.socket does not point to, so its close is reported
    // through the transport's current socket.
    f.transport->socket()->ondisconnect(f.transport->socket(), false, 500, "down too");
    EXPECT_EQ(f.transport->sockets()[1].status, SocketStatus::error);
    // 30 s is the longest wait, so the next attempt is due by now whatever its back-off. With both
    // sockets failed there is none left to prefer, so both are set back to ready.
    f.clock.advance(30000);
    EXPECT_EQ(f.transport->sockets()[0].status, SocketStatus::ready);
    EXPECT_EQ(f.transport->sockets()[1].status, SocketStatus::ready);
}
