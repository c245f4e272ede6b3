// The SIP core against a real Kamailio registrar over pinned WSS on loopback: a REGISTER is
// challenged, answered with a digest and accepted; a wrong CA closes the connection and the
// back-off follows; a restarted server is reconnected to after the back-off.
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/parser.h"
#include "talvenet/request_sender.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/transports/tcp_socket.h"
#include "talvenet/transports/websocket.h"

#include "support/kamailio/kamailio_test.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/request_callbacks.h"
#include "support/talvenet/test_user_agent.h"
#include "support/talvenet/transport_callbacks.h"
#include "support/wait_until.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <functional>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Makes a connection trust just the given CA: setCaCertificates() replaces the default list, so
// the system's own authorities don't count. The factory runs later, when a connection needs its
// TLS settings, so it keeps its own copy of the PEM text and not a reference to the argument.
WebSocketSettings pinnedTo(const QByteArray &caPem)
{
    WebSocketSettings settings;
    settings.httpClientFactory = [caPem]() -> std::optional<QSslConfiguration> {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(caPem, QSsl::Pem));
        return tls;
    };
    return settings;
}

// The user agent's part of the data path: received responses go to the client transaction
// stored under their Via branch.
struct Stack
{
    // Declared before the transport so that it is destroyed after it.
    TestUserAgent ua;
    std::unique_ptr<SocketTransport> transport;
    std::vector<std::string> transportEvents;
    TransportCallbacks callbacks;

    Stack(const std::string &url, const WebSocketSettings &settings)
        : Stack(std::make_unique<TalvenetWebSocket>(url, settings))
    {}

    // Takes any socket, so the same stack runs over WebSocket or plain TCP. The account set here
    // must be one the server knows, or the challenge could not be answered.
    explicit Stack(std::unique_ptr<TalvenetSocketInterface> socket)
    {
        ua.settings.uri = URI("sip", "alice", "localhost");
        ua.settings.authorization_user = "alice";
        ua.settings.password = "alice-secret";
        std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
        // Moved in one by one, because a vector can't be filled with move-only pointers from a
        // braced list.
        sockets.push_back(std::move(socket));
        transport = std::make_unique<SocketTransport>(std::move(sockets));
        // RequestSender is given only the user agent, so this is how its requests reach the
        // connection.
        ua.currentTransport = transport.get();
        transport->setListener(&callbacks);
        // These callbacks keep this, and the transport keeps the address of callbacks, so a Stack
        // must stay where it was built. That is why the table further down passes it around as a
        // unique_ptr.
        callbacks.onconnect = [this](SocketTransport *) { transportEvents.push_back("connect"); };
        callbacks.ondisconnect = [this](TalvenetSocketInterface *, const ErrorCause &cause) {
            transportEvents.push_back("disconnect " + cause.toString());
        };
        callbacks.ondata = [this](SocketTransport *, const std::string &text) {
            auto message = parseMessage(text, &ua);
            // Lets through only responses with a Via branch. Requests have no status code, and the
            // cast to IncomingResponse below relies on that check.
            if (!message || !message->status_code || !message->via_branch)
                return;
            // Iterates over a copy, because receiveResponse() can end the transaction and take it
            // out of ua.transactions in the middle of the loop.
            const auto transactions = ua.transactions;
            for (const auto &transaction : transactions) {
                if (transaction->id == *message->via_branch) {
                    transaction->receiveResponse(
                        int(*message->status_code),
                        std::static_pointer_cast<IncomingResponse>(message));
                    return;
                }
            }
        };
    }

    // The request URI has no user, since a REGISTER addresses the domain and the Contact says who
    // can be reached. The transport name defaults to ws, which is also used when the connection is
    // WSS.
    std::shared_ptr<OutgoingRequest> registerRequest(const std::string &transport = "ws")
    {
        auto request = std::make_shared<OutgoingRequest>(
            SipMethod::REGISTER, URI("sip", std::nullopt, "localhost"), &ua);
        request->setHeader("contact", "<sip:alice@" + ua.settings.via_host +
                                          ";transport=" + transport + ">;expires=600");
        request->setHeader("expires", "600");
        return request;
    }
};

using talvenet::testing::KamailioTest;

} // namespace

// Over each transport the phone may use, the registration's challenge is answered once and the
// 200 accepts the contact; over TCP the two answers come as separate messages out of one byte
// stream.
TEST_F(KamailioTest, RegisterIsChallengedAnsweredAndAcceptedOverEachTransport)
{
    struct Row
    {
        std::string transport;
        // A function and not a finished Stack, so each connection is made in its own turn, after
        // the previous row has disconnected.
        std::function<std::unique_ptr<Stack>()> stack;
        bool contactNamesTransport;
    };
    const std::vector<Row> rows{
        {"ws",
         [&] { return std::make_unique<Stack>(kamailio->wssUrl(), pinnedTo(kamailio->caPem())); },
         false},
        {"tcp",
         [&] {
             return std::make_unique<Stack>(std::make_unique<TalvenetTcpSocket>(
                 "127.0.0.1", std::to_string(kamailio->tcpPort())));
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.transport);
        const std::unique_ptr<Stack> stack = row.stack();
        stack->transport->connect();
        // Waits for whichever event comes first and then compares it, so a failed connection is
        // shown with its cause and not just as a wait that ran out.
        ASSERT_TRUE(waitUntil([&] { return !stack->transportEvents.empty(); }));
        ASSERT_EQ(stack->transportEvents, std::vector<std::string>{"connect"});

        auto handlers = std::make_shared<RequestCallbacks>();
        std::vector<std::string> events;
        std::shared_ptr<IncomingResponse> final;
        // The challenge itself doesn't show up here: the sender answers it and reports a resend,
        // so the first entry is "authenticated" and the 200 comes second.
        handlers->onResponse = [&](const auto &response) {
            events.push_back("response " + std::to_string(*response->status_code));
            final = response;
        };
        handlers->onResend = [&](const auto &) { events.push_back("authenticated"); };
        handlers->onTimeout = [&] { events.push_back("timeout"); };
        handlers->onError = [&] { events.push_back("transport error"); };

        auto request = stack->registerRequest(row.transport);
        const auto firstCseq = request->cseq();
        auto sender = RequestSender::create(&stack->ua, request, handlers);
        sender->send();
        // Two events are enough in either outcome. If they don't arrive, the server's log is
        // printed to show how far the exchange got.
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }, std::chrono::seconds(10)))
            << kamailio->log().toStdString();
        EXPECT_EQ(events, (std::vector<std::string>{"authenticated", "response 200"}));
        // The repeat with credentials takes the next CSeq number, and request() now returns that
        // repeat. An increase of more than one would mean that the challenge was answered more
        // than once.
        EXPECT_EQ(sender->request()->cseq(), firstCseq + 1);
        EXPECT_TRUE(sender->request()->hasHeader("authorization"));
        ASSERT_TRUE(final);
        EXPECT_TRUE(final->hasHeader("contact"));
        // Checked for the TCP row only. A missing Contact becomes an empty string, in which the
        // search fails.
        if (row.contactNamesTransport) {
            EXPECT_NE(final->getHeader("contact").value_or("").find("transport=" + row.transport),
                      std::string::npos);
        }
        // The constructor of Stack sets neither value: realm and ha1 are stored while the
        // challenge is being answered.
        EXPECT_EQ(stack->ua.settings.realm, "localhost");
        EXPECT_TRUE(stack->ua.settings.ha1);
        stack->transport->disconnect();
    }
}

// The handshake fails on the unknown CA, so the only event is a disconnect with no connect before
// it. Recovery then starts by itself.
TEST_F(KamailioTest, WrongCaClosesAndBackoffFollows)
{
    // Only the timers are moved by hand. The network runs in real time, which is why advance() is
    // followed by waitUntil() where a result is expected.
    ManualTimerService clock;
    Stack stack(kamailio->wssUrl(), pinnedTo(kamailio->otherCaPem()));
    stack.transport->connect();
    ASSERT_TRUE(waitUntil([&] { return !stack.transportEvents.empty(); }));
    ASSERT_EQ(stack.transportEvents.size(), 1u);
    EXPECT_TRUE(
        stack.transportEvents[0].starts_with("disconnect Code: [500], Cause: error, Reason: "))
        << stack.transportEvents[0];
    EXPECT_EQ(stack.transport->status(), TransportStatus::disconnected);
    EXPECT_TRUE(stack.transport->isRecoveryPending());
    // Attempts are counted when they are scheduled: the count is 1 while the first retry is still
    // waiting, and 2 once that one has failed.
    EXPECT_EQ(stack.transport->reconnectionAttempts(), 1);
    EXPECT_EQ(clock.nextDueIn(), 2000); // the first attempt always waits the minimum
    clock.advance(2000);
    EXPECT_EQ(stack.transport->status(), TransportStatus::connecting);
    ASSERT_TRUE(waitUntil([&] { return stack.transportEvents.size() == 2; }));
    EXPECT_EQ(stack.transport->reconnectionAttempts(), 2);
    // The second wait is not a fixed value, so only its range is checked: at least the minimum of
    // 2000 and at most twice that.
    const auto wait = clock.nextDueIn();
    EXPECT_GE(wait, 2000);
    EXPECT_LE(wait, 4000);
    stack.transport->disconnect();
}

// Three transport events mark the course: connect, disconnect when the server stops, and connect
// again after the wait.
TEST_F(KamailioTest, ReconnectsAfterTheServerRestarts)
{
    ManualTimerService clock;
    Stack stack(kamailio->wssUrl(), pinnedTo(kamailio->caPem()));
    stack.transport->connect();
    ASSERT_TRUE(waitUntil([&] { return stack.transportEvents.size() == 1; }));
    kamailio->stop();
    ASSERT_TRUE(waitUntil([&] { return stack.transportEvents.size() == 2; }));
    EXPECT_TRUE(stack.transportEvents[1].starts_with("disconnect ")) << stack.transportEvents[1];
    EXPECT_TRUE(stack.transport->isRecoveryPending());
    // The server has to be up before the clock moves, or the retry would fail and the back-off
    // would grow. The socket keeps the URL it was built with, so the server must return on the
    // same port.
    ASSERT_TRUE(kamailio->start()) << kamailio->log().toStdString();
    EXPECT_EQ(clock.nextDueIn(), 2000);
    clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return stack.transportEvents.size() == 3; }));
    EXPECT_EQ(stack.transportEvents[2], "connect");
    // A successful connection sets the count back, so a later failure starts with the shortest
    // wait again.
    EXPECT_EQ(stack.transport->reconnectionAttempts(), 0);
    stack.transport->disconnect();
}

// The same exchange as for REGISTER, but challenged by a proxy: the credentials must go into
// Proxy-Authorization, and Authorization must stay absent.
TEST_F(KamailioTest, InviteIsProxyChallengedAndAnsweredWithProxyAuthorization)
{
    Stack stack(kamailio->wssUrl(), pinnedTo(kamailio->caPem()));
    stack.transport->connect();
    ASSERT_TRUE(waitUntil([&] { return !stack.transportEvents.empty(); }));

    auto handlers = std::make_shared<RequestCallbacks>();
    std::vector<std::string> events;
    handlers->onResponse = [&](const auto &response) {
        events.push_back("response " + std::to_string(*response->status_code));
    };
    handlers->onResend = [&](const auto &) { events.push_back("authenticated"); };
    // Nobody is registered as bob, so the answered INVITE ends in 404 from the proxy.
    auto invite =
        std::make_shared<InitialOutgoingInviteRequest>(URI("sip", "bob", "localhost"), &stack.ua);
    auto sender = RequestSender::create(&stack.ua, invite, handlers);
    sender->send();
    // Waits for the 404 itself and not for a number of events, since provisional responses may be
    // reported before it. Only the first entry has a fixed place: the resend comes before any
    // response.
    ASSERT_TRUE(waitUntil(
        [&] { return std::find(events.begin(), events.end(), "response 404") != events.end(); },
        std::chrono::seconds(10)))
        << kamailio->log().toStdString();
    EXPECT_EQ(events.front(), "authenticated");
    EXPECT_TRUE(sender->request()->hasHeader("proxy-authorization"));
    EXPECT_FALSE(sender->request()->hasHeader("authorization"));
    stack.transport->disconnect();
}
