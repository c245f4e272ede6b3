/*
 * Drives the INVITE, non-INVITE and ACK client transactions through their states with no network
 * and no real time. A test builds a Fixture, creates a transaction over its scripted socket, calls
 * send(), then feeds in responses by hand and moves the manual clock to fire timers. What the
 * transaction reports to its handlers arrives as strings in Fixture::events, what it sends lands
 * in the socket's sent list, and the user agent's transactions show whether it is still
 * registered. A response is given only after send(), because the state is empty until then.
 */
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/client_transactions.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_random_source.h"
#include "support/talvenet/scripted_socket.h"
#include "support/talvenet/test_user_agent.h"
#include "support/talvenet/transaction_outcomes.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Nothing is handed the clock or the random source: constructing them is enough for the
// transactions to use them, so they stand first and outlive the other members. The order of events
// and handlers matters too, because members are initialised as declared and handlers is built from
// events.
struct Fixture
{
    ManualTimerService clock;
    ScriptedRandomSource random;
    TestUserAgent ua;
    // Set by openScriptedTransport() in the constructor. Tests look through it at what was sent,
    // or make it refuse sends.
    ScriptedSocket *socket = nullptr;
    std::unique_ptr<SocketTransport> transport;
    std::vector<std::string> events;
    std::shared_ptr<TransactionOutcomes> handlers = std::make_shared<TransactionOutcomes>(events);

    Fixture()
    {
        // Branches are built from this number, so ids are repeatable: 123 gives z9hG4bK1230000000.
        random.ints = {123};
        transport = openScriptedTransport(socket);
    }

    // An INVITE gets its own subclass because the cancel test downcasts to it with static_cast,
    // which would be undefined on a plain OutgoingRequest. The fixed CSeq 5, Call-ID and Route are
    // what the ACK and CANCEL checks look for.
    std::shared_ptr<OutgoingRequest> request(SipMethod method)
    {
        OutgoingRequestParams params;
        params.call_id = "cid";
        params.from_tag = "ftag";
        params.cseq = 5;
        params.route_set = std::vector<std::string>{"<sip:proxy.example;lr>"};
        if (method == SipMethod::INVITE)
            return std::make_shared<InitialOutgoingInviteRequest>(
                URI("sip", "bob", "pbx.example.com"), &ua, params);
        return std::make_shared<OutgoingRequest>(method, URI("sip", "bob", "pbx.example.com"), &ua,
                                                 params);
    }

    // The status code goes into the To tag, 486 giving tag=remote486, so a test can tell whether a
    // message took its To from the response or from the request, which has no such tag.
    static std::shared_ptr<IncomingResponse> response(int code)
    {
        auto r = std::make_shared<IncomingResponse>();
        r->status_code = code;
        r->setHeader("To", "<sip:bob@pbx.example.com>;tag=remote" + std::to_string(code));
        return r;
    }

    // Gives an empty string when nothing was sent, so a check fails normally; back() on an empty
    // vector would be undefined.
    std::string lastSent() const { return socket->sent.empty() ? "" : socket->sent.back(); }
};

// Returns the first header line with this name, without its line break, or an empty string if
// there is none; two absent lines therefore compare equal. The search text includes the preceding
// line break and the colon, so "To" can't match inside another name or value. In "\r\nTo: x\r\n"
// start is 0 and end is 7, which leaves the 5 characters "To: x".
std::string line(const std::string &text, const std::string &name)
{
    const auto start = text.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    // Starting at start + 2 skips the line break just matched, which would otherwise be found
    // again.
    const auto end = text.find("\r\n", start + 2);
    return text.substr(start + 2, end - start - 2);
}

} // namespace

TEST(ClientTransactions, BranchesAndVia)
{
    Fixture f;
    f.random.ints = {123};
    auto invite = InviteClientTransaction::create(&f.ua, f.transport.get(),
                                                  f.request(SipMethod::INVITE), f.handlers);
    EXPECT_EQ(invite->id, "z9hG4bK1230000000");
    EXPECT_EQ(invite->request()->getHeader("via"),
              "SIP/2.0/WSS k3j4h5g6f7d8.invalid;branch=z9hG4bK1230000000");
    // An INVITE id is the random number followed by seven zeros. A number this close to the 32-bit
    // limit shows that the longer result does not wrap; the REGISTER below uses the same number
    // without the zeros.
    f.random.ints = {2147483646};
    auto big = InviteClientTransaction::create(&f.ua, f.transport.get(),
                                               f.request(SipMethod::INVITE), f.handlers);
    EXPECT_EQ(big->id, "z9hG4bK21474836460000000");
    auto other = NonInviteClientTransaction::create(&f.ua, f.transport.get(),
                                                    f.request(SipMethod::REGISTER), f.handlers);
    EXPECT_EQ(other->id, "z9hG4bK2147483646");
    // Creation alone registers a transaction: all three are listed although none was sent.
    EXPECT_EQ(f.ua.transactions.size(), 3u);
    EXPECT_FALSE(invite->state);
}

// A provisional answer takes the INVITE out of reach of its timeout: the timer still fires, but
// outside CALLING it leaves only a debug line.
TEST(ClientTransactions, InviteProvisionalThenSilence)
{
    Fixture f;
    LogCapture logs;
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), f.request(SipMethod::INVITE),
                                             f.handlers);
    int stateEvents = 0;
    Listener counter = t->on<EventStateChanged>([&](const auto &) { ++stateEvents; });
    t->send();
    EXPECT_EQ(t->state, TransactionState::CALLING);
    EXPECT_TRUE(f.lastSent().starts_with("INVITE sip:bob@pbx.example.com SIP/2.0\r\n"));
    // The first argument is 0 in the INVITE tests, yet 180, 486 and 200 lead to different states:
    // the INVITE transaction goes by the response's own status code.
    t->receiveResponse(0, Fixture::response(180));
    EXPECT_EQ(t->state, TransactionState::PROCEEDING);
    // 40000 lies well past the 32000 at which an unanswered INVITE times out.
    f.clock.advance(40000);
    EXPECT_EQ(t->state, TransactionState::PROCEEDING);
    EXPECT_EQ(f.events, std::vector<std::string>{"response 180"});
    EXPECT_TRUE(logs.contains(LogLevel::debug, "Timer B expired for transaction " + t->id));
    EXPECT_EQ(f.ua.transactions.size(), 1u);
    // One event for CALLING and one for PROCEEDING; the expired timer adds none.
    EXPECT_EQ(stateEvents, 2);
}

TEST(ClientTransactions, InviteFailureIsAcknowledged)
{
    Fixture f;
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), f.request(SipMethod::INVITE),
                                             f.handlers);
    // Watches the object's lifetime without extending it, so the end of the test can prove that it
    // was destroyed.
    std::weak_ptr<InviteClientTransaction> weak = t;
    t->send();
    const std::string invite = f.lastSent();
    t->receiveResponse(0, Fixture::response(486));
    EXPECT_EQ(t->state, TransactionState::COMPLETED);
    ASSERT_EQ(f.socket->sent.size(), 2u);
    const std::string ack = f.lastSent();
    EXPECT_TRUE(ack.starts_with("ACK sip:bob@pbx.example.com SIP/2.0\r\n")) << ack;
    // The ACK for a failure repeats the INVITE's Via, branch included, as it belongs to the same
    // transaction. Only To comes from the response, and CSeq keeps the number 5 with the method
    // changed.
    EXPECT_EQ(line(ack, "Via"), line(invite, "Via"));
    EXPECT_EQ(line(ack, "To"), "To: <sip:bob@pbx.example.com>;tag=remote486");
    EXPECT_EQ(line(ack, "From"), line(invite, "From"));
    EXPECT_EQ(line(ack, "CSeq"), "CSeq: 5 ACK");
    EXPECT_EQ(line(ack, "Call-ID"), "Call-ID: cid");
    EXPECT_EQ(line(ack, "Route"), "Route: <sip:proxy.example;lr>");
    EXPECT_EQ(f.events, std::vector<std::string>{"response 486"});

    t->receiveResponse(0, Fixture::response(486)); // a repeat: ACK again, no event
    EXPECT_EQ(f.socket->sent.size(), 3u);
    EXPECT_EQ(f.events.size(), 1u);

    t.reset(); // the bag still holds it
    // No time has to pass: the end of a COMPLETED transaction is a timer due at once. When it
    // fires, the user agent lets go of the transaction and the object dies.
    f.clock.advance(0);
    EXPECT_TRUE(f.ua.transactions.empty());
    EXPECT_TRUE(weak.expired());
}

// ACCEPTED exists to let repeated 2xx responses through, so both reach the handlers, unlike the
// repeated 486 in the test before.
TEST(ClientTransactions, InviteTwoSuccessResponses)
{
    Fixture f;
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), f.request(SipMethod::INVITE),
                                             f.handlers);
    t->send();
    t->receiveResponse(0, Fixture::response(200));
    f.clock.advance(1000);
    t->receiveResponse(0, Fixture::response(200));
    EXPECT_EQ(t->state, TransactionState::ACCEPTED);
    EXPECT_EQ(f.events, (std::vector<std::string>{"response 200", "response 200"}));
    // The time runs from the first 200: 1000 + 30999 = 31999 is still inside, and one more reaches
    // 32000. Had the second 200 restarted it, the state would last until 33000.
    f.clock.advance(30999);
    EXPECT_EQ(t->state, TransactionState::ACCEPTED);
    f.clock.advance(1);
    EXPECT_EQ(t->state, TransactionState::TERMINATED);
    EXPECT_TRUE(f.ua.transactions.empty());
    EXPECT_EQ(f.socket->sent.size(), 1u); // no ACK for a 2xx at this level
}

TEST(ClientTransactions, InviteTimesOutOnlyWhileCalling)
{
    Fixture f;
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), f.request(SipMethod::INVITE),
                                             f.handlers);
    t->send();
    // Checks both sides of the limit: still CALLING at 31999, ended with a timeout at 32000.
    f.clock.advance(31999);
    EXPECT_EQ(t->state, TransactionState::CALLING);
    f.clock.advance(1);
    EXPECT_EQ(t->state, TransactionState::TERMINATED);
    EXPECT_EQ(f.events, std::vector<std::string>{"timeout"});
    EXPECT_TRUE(f.ua.transactions.empty());
}

TEST(ClientTransactions, CancelOnlyWhileProceeding)
{
    Fixture f;
    auto request = f.request(SipMethod::INVITE);
    // The cast is valid because Fixture::request() returns this subclass for INVITE, and the local
    // shared pointer keeps the object alive.
    auto *initial = static_cast<InitialOutgoingInviteRequest *>(request.get());
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), request, f.handlers);
    t->send();
    initial->cancel("SIP;cause=487;text=\"Canceled\"");
    // Still CALLING, so the INVITE remains the only message sent; a CANCEL may go out only after a
    // provisional response.
    EXPECT_EQ(f.socket->sent.size(), 1u);
    t->receiveResponse(0, Fixture::response(183));
    initial->cancel("SIP;cause=487;text=\"Canceled\"");
    ASSERT_EQ(f.socket->sent.size(), 2u);
    const std::string cancel = f.lastSent();
    EXPECT_TRUE(cancel.starts_with("CANCEL sip:bob@pbx.example.com SIP/2.0\r\n"));
    // The server finds the INVITE to cancel by its Via branch, so the CANCEL must repeat it
    // exactly.
    EXPECT_EQ(line(cancel, "Via"), line(f.socket->sent[0], "Via"));
    EXPECT_EQ(line(cancel, "To"), line(f.socket->sent[0], "To")); // as the INVITE had it
    EXPECT_EQ(line(cancel, "CSeq"), "CSeq: 5 CANCEL");
    EXPECT_EQ(line(cancel, "Reason"), "Reason: SIP;cause=487;text=\"Canceled\"");
    EXPECT_EQ(t->state, TransactionState::PROCEEDING);
}

TEST(ClientTransactions, TransportErrors)
{
    Fixture f;
    // Disconnecting first makes the send fail, and the transaction is already TERMINATED when
    // send() returns.
    f.transport->disconnect();
    auto t = InviteClientTransaction::create(&f.ua, f.transport.get(), f.request(SipMethod::INVITE),
                                             f.handlers);
    t->send();
    EXPECT_EQ(t->state, TransactionState::TERMINATED);
    EXPECT_EQ(f.events, std::vector<std::string>{"transport error"});
    EXPECT_TRUE(f.ua.transactions.empty());
    f.clock.advance(60000); // timer B was cancelled
    EXPECT_EQ(f.events.size(), 1u);

    // An answered call ends silently when the transport goes.
    Fixture g;
    auto accepted = InviteClientTransaction::create(&g.ua, g.transport.get(),
                                                    g.request(SipMethod::INVITE), g.handlers);
    accepted->send();
    accepted->receiveResponse(0, Fixture::response(200));
    // The failure is reported to the transaction directly, after the 200. It still terminates, but
    // the handlers hear nothing more.
    accepted->onTransportError();
    EXPECT_EQ(g.events, std::vector<std::string>{"response 200"});
    EXPECT_EQ(accepted->state, TransactionState::TERMINATED);

    // A socket that throws counts as a refusal.
    Fixture h;
    h.socket->refuseSends = true;
    auto ack = AckClientTransaction::create(&h.ua, h.transport.get(), h.request(SipMethod::ACK),
                                            h.handlers);
    ack->send();
    EXPECT_EQ(h.events, std::vector<std::string>{"transport error"});
    EXPECT_TRUE(h.ua.transactions.empty());
    // An ACK transaction has no states, so its removal from the user agent is the sign that it
    // ended.
    EXPECT_FALSE(ack->state);
}

TEST(ClientTransactions, NonInviteFlow)
{
    Fixture f;
    auto t = NonInviteClientTransaction::create(&f.ua, f.transport.get(),
                                                f.request(SipMethod::REGISTER), f.handlers);
    std::vector<TransactionState> states;
    // The Listener has to be kept in a variable, since the handler goes when it does. The state is
    // read inside the handler, so the recorded list also shows that the event is raised after the
    // change.
    Listener recorder =
        t->on<EventStateChanged>([&](const auto &) { states.push_back(*t->state); });
    t->send();
    t->receiveResponse(180, Fixture::response(180));
    t->receiveResponse(180, Fixture::response(180));
    t->receiveResponse(200, Fixture::response(200));
    t->receiveResponse(200, Fixture::response(200)); // after completion: ignored
    // The second 180 raises a state event although the state stays PROCEEDING; the second 200
    // raises none.
    EXPECT_EQ(states, (std::vector<TransactionState>{
                          TransactionState::TRYING, TransactionState::PROCEEDING,
                          TransactionState::PROCEEDING, TransactionState::COMPLETED}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"response 180", "response 180", "response 200"}));
    f.clock.advance(0);
    EXPECT_EQ(t->state, TransactionState::TERMINATED);
    EXPECT_TRUE(f.ua.transactions.empty());
    f.clock.advance(40000); // timer F was cancelled
    EXPECT_EQ(f.events.size(), 3u);
}

// A 408 received and a silence of 32000 look the same to the handlers: both arrive as "timeout",
// and the 408 is not passed on as a response.
TEST(ClientTransactions, NonInvite408IsATimeoutAndTimerF)
{
    Fixture f;
    auto t = NonInviteClientTransaction::create(&f.ua, f.transport.get(),
                                                f.request(SipMethod::OPTIONS), f.handlers);
    t->send();
    t->receiveResponse(408, Fixture::response(408));
    EXPECT_EQ(f.events, std::vector<std::string>{"timeout"});

    Fixture g;
    auto silent = NonInviteClientTransaction::create(&g.ua, g.transport.get(),
                                                     g.request(SipMethod::OPTIONS), g.handlers);
    silent->send();
    g.clock.advance(32000);
    EXPECT_EQ(g.events, std::vector<std::string>{"timeout"});
    EXPECT_EQ(silent->state, TransactionState::TERMINATED);
    EXPECT_TRUE(g.ua.transactions.empty());
}
