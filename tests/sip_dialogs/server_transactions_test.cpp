/*
 * Drives the INVITE and non-INVITE server transactions, checkTransaction and the transaction bag
 * through their states. A test creates a transaction from a parsed request, which also files it in
 * the fixture's bag, then answers that same request with reply(), where the current state decides
 * whether a frame goes out. Retransmissions, ACK and CANCEL enter through checkTransaction, which
 * returns true when the message has been dealt with and false when it has to go on to the user
 * agent or dialog. Timers run only when the manual clock is advanced, so states, sent frames and
 * bag counts can be checked just before and just after a deadline.
 */
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"

#include "sip_dialogs/stack_fixture.h"
#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

bool startsWith(const std::string &text, const std::string &prefix)
{
    // With position 0, rfind can match at the very start only, so it does not scan the rest of the
    // text. An empty prefix matches.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

TEST(InviteServerTransaction, ProvisionalResendAndAcceptance)
{
    StackFixture f;
    auto invite = f.request(requestText("INVITE", "z9hG4bKinv1"));
    ASSERT_TRUE(invite);
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    EXPECT_EQ(tx->state, TransactionState::PROCEEDING);
    EXPECT_EQ(f.ua.bag.getTransaction(TransactionKind::InviteServer, "z9hG4bKinv1"), tx);
    // The 100 is sent by create itself, before the test calls reply(), so the frame counts in the
    // INVITE tests start from one.
    ASSERT_EQ(f.sentCount(), 1u);
    EXPECT_TRUE(startsWith(f.lastSent(), "SIP/2.0 100 Trying\r\n"));
    // The full line is compared to show that the 100 carries no To tag.
    EXPECT_EQ(headerLine(f.lastSent(), "To"), "To: <sip:alice@pbx.example.com>");

    invite->to_tag = "mytag";
    reply(*invite, 180);
    EXPECT_EQ(f.sentCount(), 2u);
    EXPECT_TRUE(tx->isResendRunning());
    f.clock.advance(60000);
    // The frames so far are the 100, the 180 and one resend of the 180 after 60000 ms.
    ASSERT_EQ(f.sentCount(), 3u);
    EXPECT_TRUE(startsWith(f.lastSent(), "SIP/2.0 180 Ringing\r\n"));

    // The 183 goes out at once and also takes over the resend timer, so the next resend carries
    // the 183 and no longer the 180.
    reply(*invite, 183);
    EXPECT_EQ(f.sentCount(), 4u);
    EXPECT_EQ(f.clock.pendingCount(), 1u); // still the one resend timer
    f.clock.advance(60000);
    ASSERT_EQ(f.sentCount(), 5u);
    EXPECT_TRUE(startsWith(f.lastSent(), "SIP/2.0 183 Session Progress\r\n"));

    int successes = 0;
    // The options are positional: the fourth is called when the reply was sent, the fifth when
    // sending failed. The callback has already run when reply() returns, so the counter can be
    // read straight away.
    reply(*invite, 200, ReplyOptions{{}, {}, {}, [&] { ++successes; }, {}});
    EXPECT_EQ(tx->state, TransactionState::ACCEPTED);
    EXPECT_FALSE(tx->isResendRunning());
    EXPECT_EQ(successes, 1);
    // The session's own retransmission of its 2xx goes out through the transaction.
    reply(*invite, 200, ReplyOptions{{}, {}, {}, [&] { ++successes; }, {}});
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(f.sentCount(), 7u);
    // Provisional and failure responses no longer fit.
    reply(*invite, 180);
    reply(*invite, 486);
    // Five frames before the first 200 and two 200s make seven; the late 180 and 486 add none.
    EXPECT_EQ(f.sentCount(), 7u);

    // After the reset the test holds no strong reference, so the bag is what keeps the transaction
    // alive. The weak pointer then shows that removal really frees it and that no timer callback
    // still owns it.
    std::weak_ptr<InviteServerTransaction> weak = tx;
    tx.reset();
    // The accepted transaction lives for 32000 ms: one millisecond earlier it is still registered,
    // and the next step removes it.
    f.clock.advance(31999);
    EXPECT_EQ(f.ua.bag.countTransactions(), 1u);
    f.clock.advance(1);
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
    EXPECT_TRUE(weak.expired());
}

TEST(InviteServerTransaction, FailureAckAndTimerH)
{
    StackFixture f;
    LogCapture logs;
    auto invite = f.request(requestText("INVITE", "z9hG4bKinv2"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    reply(*invite, 486);
    EXPECT_EQ(tx->state, TransactionState::COMPLETED);
    const std::string sentFinal = f.lastSent();
    EXPECT_TRUE(startsWith(sentFinal, "SIP/2.0 486 Busy Here\r\n"));

    // This ACK answers a failure response, so it has the INVITE's own branch, and that is how the
    // transaction is found.
    auto ack = f.request(requestText("ACK", "z9hG4bKinv2", "x", 1));
    int stateEvents = 0;
    Listener counter = tx->on<EventStateChanged>([&](const auto &) { ++stateEvents; });
    EXPECT_TRUE(checkTransaction(f.ua.bag, *ack));
    EXPECT_EQ(tx->state, TransactionState::CONFIRMED);
    EXPECT_EQ(stateEvents, 0); // set directly
    // Advancing by zero runs the timers that are already due. The move to TERMINATED is therefore
    // a timer step of its own and does not happen inside checkTransaction.
    f.clock.advance(0);
    EXPECT_EQ(tx->state, TransactionState::TERMINATED);
    EXPECT_EQ(f.ua.bag.countTransactions(), 1u); // timer I leaves it registered
    // Timer H, started with the 486, is not stopped by the ACK. It still fires at 32000 ms and
    // takes the transaction out of the bag, but the line about the absent ACK must not be logged.
    f.clock.advance(32000);
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
    EXPECT_TRUE(logs.contains(LogLevel::debug, "Timer H expired for transaction z9hG4bKinv2"));
    EXPECT_FALSE(logs.contains(LogLevel::debug, "ACK not received, dialog will be terminated"));
}

TEST(InviteServerTransaction, NoAckLogsAndEnds)
{
    StackFixture f;
    LogCapture logs;
    auto invite = f.request(requestText("INVITE", "z9hG4bKinv3"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    reply(*invite, 603);
    // Without an ACK, the state change, the log line and the removal from the bag all happen by
    // the same 32000 ms deadline.
    f.clock.advance(32000);
    EXPECT_EQ(tx->state, TransactionState::TERMINATED);
    EXPECT_TRUE(logs.contains(LogLevel::debug, "ACK not received, dialog will be terminated"));
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
}

TEST(InviteServerTransaction, TransportErrorEndsOnce)
{
    StackFixture f;
    LogCapture logs;
    auto invite = f.request(requestText("INVITE", "z9hG4bKinv4"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    // Set after create, so the 100 still gets out and the 180 is the first frame to fail.
    f.socket->refuseSends = true;
    int failures = 0;
    reply(*invite, 180);
    reply(*invite, 486, ReplyOptions{{}, {}, {}, {}, [&] { ++failures; }});
    EXPECT_EQ(tx->state, TransactionState::TERMINATED);
    // Counts the calls to destroyTransaction; a second teardown caused by the 486 would make it 2.
    EXPECT_EQ(f.ua.unregistrations, 1);
    EXPECT_EQ(failures, 0); // the 486 no longer fits a terminated transaction
    const auto debug = logs.messages(LogLevel::debug);
    // Counted and not just searched for, because the error must be logged exactly once.
    EXPECT_EQ(std::count(debug.begin(), debug.end(),
                         "transport error occurred, deleting transaction z9hG4bKinv4"),
              1);
    // No timer may outlive the transaction, including the resend timer that a 180 normally starts.
    EXPECT_EQ(f.clock.pendingCount(), 0u);
}

TEST(InviteServerTransaction, FailedFinalCallsOnFailure)
{
    StackFixture f;
    auto invite = f.request(requestText("INVITE", "z9hG4bKinv5"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    f.socket->refuseSends = true;
    // Collecting names in one list checks which callback ran and how often: a success call or a
    // second failure call would both break the comparison. Unlike in the test above, the 486
    // itself meets the transport error here, so its failure callback does run.
    std::vector<std::string> calls;
    reply(
        *invite, 486,
        ReplyOptions{{}, {}, {}, [&] { calls.push_back("ok"); }, [&] { calls.push_back("fail"); }});
    EXPECT_EQ(calls, std::vector<std::string>{"fail"});
    EXPECT_EQ(tx->state, TransactionState::TERMINATED);
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
}

TEST(CheckTransaction, RetransmittedReInviteGetsLastProvisional)
{
    StackFixture f;
    // The To tag "mytag" is what makes this INVITE a re-INVITE inside a dialog.
    auto reinvite = f.request(requestText("INVITE", "z9hG4bKre1", "mytag", 2));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), reinvite);
    reply(*reinvite, 180);
    const std::string ringing = f.lastSent();
    auto again = f.request(requestText("INVITE", "z9hG4bKre1", "mytag", 2));
    EXPECT_TRUE(checkTransaction(f.ua.bag, *again));
    EXPECT_EQ(f.lastSent(), ringing);
    // The 100, the 180 and the 180 sent again for the retransmission.
    EXPECT_EQ(f.sentCount(), 3u);
    reply(*reinvite, 200);
    const std::size_t before = f.sentCount();
    EXPECT_TRUE(checkTransaction(f.ua.bag, *again)); // answered: absorbed, nothing re-sent
    EXPECT_EQ(f.sentCount(), before);
    // The ACK shares the transaction's branch, but after a 200 the state is ACCEPTED, so it is not
    // consumed here as the ACK to a 486 is in COMPLETED.
    auto ackOf200 = f.request(requestText("ACK", "z9hG4bKre1", "mytag", 2));
    EXPECT_FALSE(checkTransaction(f.ua.bag, *ackOf200)); // goes on to the dialog
    auto unknownAck = f.request(requestText("ACK", "z9hG4bKother", "mytag", 2));
    EXPECT_FALSE(checkTransaction(f.ua.bag, *unknownAck));
}

TEST(CheckTransaction, Cancel)
{
    StackFixture f;
    // No INVITE transaction has this branch, so the CANCEL is answered with 481 and goes no
    // further.
    auto lone = f.request(requestText("CANCEL", "z9hG4bKnone", "", 4));
    EXPECT_TRUE(checkTransaction(f.ua.bag, *lone));
    const std::string answer = f.lastSent();
    EXPECT_TRUE(startsWith(answer, "SIP/2.0 481 Call/Transaction Does Not Exist\r\n"
                                   "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKnone\r\n"
                                   "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKfar\r\n"
                                   "To: <sip:alice@pbx.example.com>;tag="));
    // Skips the generated To tag by finding the end of the To line. Everything behind it is
    // compared as a whole, so an additional header would fail the test.
    const auto toEnd = answer.find("\r\n", answer.find("To: "));
    EXPECT_EQ(answer.substr(toEnd),
              "\r\nFrom: \"Bob\" <sip:bob@pbx.example.com>;tag=bobtag\r\n"
              "Call-ID: call-1@client\r\nCSeq: 4 CANCEL\r\nContent-Length: 0\r\n\r\n");

    auto invite = f.request(requestText("INVITE", "z9hG4bKc1"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    // A CANCEL carries the branch of the INVITE it cancels, which is how the two are paired.
    auto cancel = f.request(requestText("CANCEL", "z9hG4bKc1"));
    EXPECT_FALSE(checkTransaction(f.ua.bag, *cancel)); // the user agent cancels the session
    EXPECT_TRUE(startsWith(f.lastSent(), "SIP/2.0 200 OK\r\n"));
    // The CSeq method shows that this 200 answers the CANCEL and not the INVITE.
    EXPECT_NE(f.lastSent().find("CSeq: 1 CANCEL\r\n"), std::string::npos);
    reply(*invite, 487);
    const std::size_t before = f.sentCount();
    // After the 487 the CANCEL still gets its 200, but the result turns to true: the INVITE has
    // its final answer, so nothing is passed on for cancelling.
    EXPECT_TRUE(checkTransaction(f.ua.bag, *cancel));
    EXPECT_EQ(f.sentCount(), before + 1);
    EXPECT_TRUE(startsWith(f.lastSent(), "SIP/2.0 200 OK\r\n"));
}

TEST(NonInviteServerTransaction, ResponsesByState)
{
    StackFixture f;
    LogCapture logs;
    auto message = f.request(requestText("MESSAGE", "z9hG4bKm1", "", 1, "call-1@client",
                                         "Content-Type: text/plain\r\n", "hi"));
    // Unlike the INVITE transaction, this one sends nothing when created and waits in TRYING for
    // the first reply.
    auto tx = NonInviteServerTransaction::create(&f.ua, f.transport.get(), message);
    EXPECT_EQ(tx->state, TransactionState::TRYING);
    EXPECT_EQ(f.sentCount(), 0u);

    // A retransmission while TRYING is absorbed without sending anything.
    auto again = f.request(requestText("MESSAGE", "z9hG4bKm1", "", 1, "call-1@client",
                                       "Content-Type: text/plain\r\n", "hi"));
    EXPECT_TRUE(checkTransaction(f.ua.bag, *again));
    EXPECT_EQ(f.sentCount(), 0u);

    reply(*message, 180); // never sent for a non-INVITE
    EXPECT_EQ(f.sentCount(), 0u);
    reply(*message, 100);
    EXPECT_EQ(tx->state, TransactionState::PROCEEDING);
    ASSERT_EQ(f.sentCount(), 1u);
    const std::string trying = f.lastSent();
    EXPECT_TRUE(checkTransaction(f.ua.bag, *again));
    ASSERT_EQ(f.sentCount(), 2u);
    EXPECT_EQ(f.lastSent(), trying); // the stored 100, never an empty frame

    int successes = 0;
    reply(*message, 202, ReplyOptions{{}, {}, {}, [&] { ++successes; }, {}});
    EXPECT_EQ(tx->state, TransactionState::COMPLETED);
    EXPECT_EQ(successes, 1);
    const std::string accepted = f.lastSent();
    // Once completed, a retransmission is answered with the stored 202 and no longer with the 100.
    EXPECT_TRUE(checkTransaction(f.ua.bag, *again));
    EXPECT_EQ(f.lastSent(), accepted);
    // A second final response is ignored, so the 202 stays the last frame.
    reply(*message, 500);
    EXPECT_EQ(f.lastSent(), accepted);
    // Timer J is already due at zero delay, so advancing by nothing ends the transaction and
    // empties the bag. The retransmission below then matches no transaction and returns false.
    f.clock.advance(0);
    EXPECT_EQ(tx->state, TransactionState::TERMINATED);
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
    EXPECT_TRUE(logs.contains(LogLevel::debug, "Timer J expired for transaction z9hG4bKm1"));
    EXPECT_FALSE(checkTransaction(f.ua.bag, *again));
}

TEST(TransactionBag, KeysAndOrder)
{
    StackFixture f;
    EXPECT_TRUE(f.ua.bag.removeAll().empty());
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
    auto a = InviteServerTransaction::create(&f.ua, f.transport.get(),
                                             f.request(requestText("INVITE", "z9hG4bKsame")));
    // Shares its branch with the INVITE above. Kind and branch together form the key, so neither
    // replaces the other.
    auto b = NonInviteServerTransaction::create(&f.ua, f.transport.get(),
                                                f.request(requestText("BYE", "z9hG4bKsame", "t")));
    auto c = InviteServerTransaction::create(&f.ua, f.transport.get(),
                                             f.request(requestText("INVITE", "z9hG4bKz")));
    EXPECT_EQ(f.ua.bag.countTransactions(), 3u);
    EXPECT_EQ(f.ua.bag.getTransaction(TransactionKind::InviteServer, "z9hG4bKsame"), a);
    EXPECT_EQ(f.ua.bag.getTransaction(TransactionKind::NonInviteServer, "z9hG4bKsame"), b);
    EXPECT_EQ(f.ua.bag.getTransaction(TransactionKind::InviteClient, "z9hG4bKsame"), nullptr);
    auto invites = f.ua.bag.getAll(TransactionKind::InviteServer);
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[0], a);
    EXPECT_EQ(invites[1], c);
    auto all = f.ua.bag.removeAll();
    ASSERT_EQ(all.size(), 3u);
    // Finding b between the two INVITEs shows that removeAll does not group by kind, which would
    // give a, c, b.
    EXPECT_EQ(all[1], b);
    EXPECT_EQ(f.ua.bag.countTransactions(), 0u);
}
