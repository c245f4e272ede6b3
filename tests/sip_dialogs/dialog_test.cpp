/*
 * Checks a SIP dialog from its creation by an INVITE or a response to its end: identity, route
 * set, sequence numbers, crossing offers and how responses become events. Incoming requests are
 * built as text, given a server transaction and handed to Dialog::receiveRequest, which either
 * answers them itself or passes them to the owner, where they are recorded. Outgoing requests
 * leave through sendRequest, and their answers are fed straight into the client transaction. Tests
 * read the result from the owner's list, the sent text and the dialog's public fields. The order
 * of calls matters, since each one moves the sequence numbers or pending flags that the next one
 * meets.
 */
#include "talvenet/dialog/dialog.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"

#include "sip_dialogs/stack_fixture.h"
#include "support/talvenet/scripted_random_source.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Stands in for the session that owns the dialog. It notes method and number of each request that
// the dialog lets through, so an entry missing from the list means the dialog dealt with that
// request itself. Method and CSeq are dereferenced, so both must be present.
struct TestOwner final : DialogOwner
{
    explicit TestOwner(UserAgentInterface *ua)
        : m_ua(ua)
    {}
    UserAgentInterface *ua() const override { return m_ua; }
    void receiveRequest(const std::shared_ptr<IncomingRequest> &request) override
    {
        received.push_back(std::string(SipMethodHelper::getName(*request->method)) + " " +
                           std::to_string(*request->cseq));
    }
    UserAgentInterface *m_ua;
    std::vector<std::string> received;
};

struct DialogFixture : StackFixture
{
    // Replaces the random source while the fixture lives, so starting sequence numbers and
    // Retry-After values can be predicted.
    ScriptedRandomSource random;
    TestOwner owner{&ua};

    // A received in-dialog request with the server transaction the user agent would give it.
    std::shared_ptr<IncomingRequest> receive(const std::string &method, int cseq,
                                             const std::string &branch,
                                             const std::string &extra = "",
                                             const std::string &body = "")
    {
        // The To tag and Call-ID are fixed, so all requests built here belong to the same dialog;
        // tests vary just the method, number and branch. Each line in extra must bring its own
        // line break.
        auto r = request(requestText(method, branch, "uastag", cseq, "call-1@client", extra, body));
        // ACK and CANCEL get no server transaction of their own, since SIP does not answer an ACK
        // and ties a CANCEL to the request it cancels.
        if (method == "INVITE")
            InviteServerTransaction::create(&ua, transport.get(), r);
        else if (method != "ACK" && method != "CANCEL")
            NonInviteServerTransaction::create(&ua, transport.get(), r);
        return r;
    }

    std::shared_ptr<IncomingResponse> response(int code, const std::string &method, int cseq,
                                               const std::string &extra = "")
    {
        const std::string text =
            "SIP/2.0 " + std::to_string(code) +
            " X\r\n"
            "Via: SIP/2.0/WSS k3j4h5g6f7d8.invalid;branch=z9hG4bKany\r\n" +
            extra +
            "To: <sip:bob@pbx.example.com>;tag=remote\r\n"
            "From: <sip:alice@pbx.example.com>;tag=local\r\n"
            "Call-ID: c-uac\r\nCSeq: " +
            std::to_string(cseq) + " " + method +
            "\r\nContact: <sip:bob@10.1.1.1:5070;transport=ws>\r\nContent-Length: 0\r\n\r\n";
        // From carries the local tag and To the remote one, because a response repeats the headers
        // of the request this side sent. The cast gives null if the text was not parsed as a
        // response.
        return std::dynamic_pointer_cast<IncomingResponse>(message(text));
    }

    // The client transaction of the last request the dialog sent.
    std::shared_ptr<TransactionBase> clientTransaction(TransactionKind kind)
    {
        auto all = ua.bag.getAll(kind);
        // Null when no such transaction exists, so a test that uses the result directly relies on
        // a request having been sent.
        return all.empty() ? nullptr : all.back();
    }
};

// Three routes over two header lines, one of them holding a list, so the tests also prove that
// lists are split and the overall order is kept.
const std::string kRecordRoutes = "Record-Route: <sip:a.example;lr>\r\n"
                                  "Record-Route: <sip:b.example;lr>, <sip:c.example;lr>\r\n";

} // namespace

TEST(Dialog, UasFromInviteAndCseqOrder)
{
    DialogFixture f;
    auto invite = f.receive("INVITE", 10, "z9hG4bKi1", kRecordRoutes);
    invite->to_tag = "uastag";
    Dialog dialog(&f.owner, *invite, DialogType::UAS);
    // The id joins Call-ID, local tag and remote tag. For the called side the local tag is the To
    // tag and the remote one is the peer's From tag.
    EXPECT_EQ(dialog.id.toString(), "call-1@client" + std::string("uastag") + "bobtag");
    EXPECT_EQ(dialog.state, DialogState::CONFIRMED);
    EXPECT_EQ(dialog.remote_cseq, 10);
    // The number of the INVITE is kept until its ACK arrives, and the ACK with the same number
    // clears it below.
    EXPECT_EQ(dialog.ack_cseq, 10);
    // The called side has no number of its own yet; one is drawn when it sends its first request.
    EXPECT_FALSE(dialog.local_cseq);
    EXPECT_EQ(dialog.route_set,
              (std::vector<std::string>{"<sip:a.example;lr>", "<sip:b.example;lr>",
                                        "<sip:c.example;lr>"}));
    ASSERT_TRUE(dialog.remote_target);
    EXPECT_EQ(dialog.remote_target->toString(), "sip:bob@10.0.0.1:5060");
    EXPECT_EQ(f.ua.dialogs, std::vector<Dialog *>{&dialog});

    dialog.receiveRequest(f.receive("ACK", 10, "z9hG4bKa1"));
    EXPECT_FALSE(dialog.ack_cseq);
    dialog.receiveRequest(f.receive("ACK", 10, "z9hG4bKa2")); // not below remote_cseq
    // 9 is below the last number seen, 10, so the dialog answers 500 by itself and the owner never
    // hears of the request.
    auto oldBye = f.receive("BYE", 9, "z9hG4bKb1");
    dialog.receiveRequest(oldBye);
    EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 500 Talvenet Internal Error\r\n"));
    auto oldAck = f.receive("ACK", 9, "z9hG4bKa3");
    // An ACK is never answered in SIP, so an outdated one can only be dropped; an unchanged count
    // of sent messages proves it.
    const std::size_t before = f.sentCount();
    dialog.receiveRequest(oldAck); // dropped without reply
    EXPECT_EQ(f.sentCount(), before);
    dialog.receiveRequest(f.receive("INFO", 11, "z9hG4bKn1"));
    EXPECT_EQ(dialog.remote_cseq, 11);
    // Neither of the two requests numbered 9 is listed, which shows that both were stopped in the
    // dialog.
    EXPECT_EQ(f.owner.received, (std::vector<std::string>{"ACK 10", "ACK 10", "INFO 11"}));

    // Ending the dialog also takes it off the user agent's list, which holds plain pointers and
    // would otherwise keep one to a destroyed object.
    dialog.terminate();
    EXPECT_TRUE(f.ua.dialogs.empty());
}

TEST(Dialog, WithoutContactNothingIsRegistered)
{
    DialogFixture f;
    auto invite = f.request(requestText("INVITE", "z9hG4bKx"));
    // Without a Contact there is no address for later requests. The constructor has to throw
    // before it registers the dialog, or the user agent would keep a pointer to an object that
    // never came to life.
    invite->headers.remove("Contact");
    try {
        Dialog dialog(&f.owner, *invite, DialogType::UAS);
        ADD_FAILURE();
    } catch (const TypeError &e) {
        EXPECT_EQ(std::string(e.what()), "unable to create a Dialog without Contact header field");
    }
    EXPECT_TRUE(f.ua.dialogs.empty());
}

TEST(Dialog, UacFromResponsesAndRouting)
{
    DialogFixture f;
    auto ringing = f.response(180, "INVITE", 20, kRecordRoutes);
    Dialog dialog(&f.owner, *ringing, DialogType::UAC, DialogState::CONFIRMED);
    EXPECT_EQ(dialog.state, DialogState::EARLY); // the status code decides
    EXPECT_EQ(dialog.id.local_tag, "local");
    EXPECT_EQ(dialog.id.remote_tag, "remote");
    // The calling side stores the routes in reverse order of the Record-Route headers, whereas the
    // called side keeps the order as received.
    EXPECT_EQ(dialog.route_set,
              (std::vector<std::string>{"<sip:c.example;lr>", "<sip:b.example;lr>",
                                        "<sip:a.example;lr>"}));
    auto ok =
        f.response(200, "INVITE", 20,
                   "Record-Route: <sip:x.example;lr>\r\nRecord-Route: <sip:y.example;lr>\r\n");
    // The 2xx confirms the early dialog and replaces its route set; the routes learned from the
    // 180 are not kept.
    dialog.update(*ok, DialogType::UAC);
    EXPECT_EQ(dialog.state, DialogState::CONFIRMED);
    EXPECT_EQ(dialog.route_set,
              (std::vector<std::string>{"<sip:y.example;lr>", "<sip:x.example;lr>"}));

    auto ack = dialog.sendRequest(SipMethod::ACK);
    EXPECT_EQ(ack->cseq(), 20); // the ACK of the 2xx carries the INVITE's number
    // The ACK did not use up a number, so the BYE takes 21, the one after the INVITE's 20.
    auto bye = dialog.sendRequest(SipMethod::BYE);
    EXPECT_EQ(bye->cseq(), 21);
    const std::string sent = f.lastSent();
    // The request is addressed to the Contact of the response, while the stored routes go into
    // Route headers in route set order.
    EXPECT_TRUE(sent.starts_with("BYE sip:bob@10.1.1.1:5070;transport=ws SIP/2.0\r\n")) << sent;
    EXPECT_NE(sent.find("\r\nRoute: <sip:y.example;lr>\r\nRoute: <sip:x.example;lr>\r\n"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("Call-ID: c-uac\r\n"), std::string::npos);
    EXPECT_NE(sent.find("CSeq: 21 BYE\r\n"), std::string::npos);
    EXPECT_EQ(headerLine(sent, "To"), "To: <sip:bob@pbx.example.com>;tag=remote");
}

TEST(Dialog, FirstRequestOfUasDialogDrawsCseq)
{
    DialogFixture f;
    // The first number is the draw times 10000, rounded down, plus 1: 0.0 gives 1, and 0.99995
    // gives 9999 + 1 = 10000. The range is therefore 1 to 10000, and zero is not used.
    f.random.doubles = {0.0, 0.99995};
    auto invite = f.receive("INVITE", 3, "z9hG4bKi1");
    Dialog low(&f.owner, *invite, DialogType::UAS);
    EXPECT_EQ(low.sendRequest(SipMethod::INFO)->cseq(), 1);
    Dialog high(&f.owner, *invite, DialogType::UAS);
    EXPECT_EQ(high.sendRequest(SipMethod::INFO)->cseq(), 10000);
}

TEST(Dialog, CrossingOffers)
{
    DialogFixture f;
    // The draw 0.5 makes the first own request number 5001, which the 200 below has to match; 0.65
    // leads to the Retry-After of 7.
    f.random.doubles = {0.5, 0.65};
    auto invite = f.receive("INVITE", 1, "z9hG4bKi1");
    Dialog dialog(&f.owner, *invite, DialogType::UAS);
    reply(*invite, 200);
    dialog.receiveRequest(f.receive("ACK", 1, "z9hG4bKi1"));

    // Our re-INVITE waits: the peer's is answered 491.
    dialog.sendRequest(SipMethod::INVITE);
    // Raised while an offer of this side has no final answer. As long as it is set, an offer from
    // the peer is refused with 491 and does not reach the owner.
    EXPECT_TRUE(dialog.uac_pending_reply);
    dialog.receiveRequest(f.receive("INVITE", 2, "z9hG4bKr1"));
    EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 491 Request Pending\r\n"));
    auto ours = f.clientTransaction(TransactionKind::InviteClient);
    ours->receiveResponse(200, f.response(200, "INVITE", 5001));
    EXPECT_FALSE(dialog.uac_pending_reply);

    // The peer's re-INVITE waits: a second one is answered 500 with Retry-After.
    auto first = f.receive("INVITE", 3, "z9hG4bKr2");
    dialog.receiveRequest(first);
    EXPECT_TRUE(dialog.uas_pending_reply);
    dialog.receiveRequest(f.receive("UPDATE", 4, "z9hG4bKu1")); // an UPDATE without body counts
    EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 500 Talvenet Internal Error\r\n"));
    EXPECT_NE(f.lastSent().find("\r\nRetry-After:7\r\n"), std::string::npos);
    // A refusal is also a final answer, so the flag falls with a 488 just as it would with a 200.
    reply(*first, 488);
    EXPECT_FALSE(dialog.uas_pending_reply);
    // INVITE 2 and UPDATE 4 are missing because the dialog refused them while another offer was
    // open.
    EXPECT_EQ(f.owner.received, (std::vector<std::string>{"ACK 1", "INVITE 3"}));

    // An UPDATE without body sent by this side is no offer.
    dialog.sendRequest(SipMethod::UPDATE);
    EXPECT_FALSE(dialog.uac_pending_reply);
    // The body makes this UPDATE an offer, so it raises the same flag as a re-INVITE.
    dialog.sendRequest(SipMethod::UPDATE, DialogRequestOptions{{}, nullptr, "v=0\r\n"});
    EXPECT_TRUE(dialog.uac_pending_reply);
}

TEST(Dialog, ReInviteContactChangesTargetOnlyWhenAccepted)
{
    DialogFixture f;
    auto invite = f.receive("INVITE", 1, "z9hG4bKi1");
    Dialog dialog(&f.owner, *invite, DialogType::UAS);
    reply(*invite, 200);

    auto refused = f.receive("INVITE", 2, "z9hG4bKr1", "Contact: <sip:bob@10.9.9.9:5060>\r\n");
    dialog.receiveRequest(refused);
    reply(*refused, 488);
    EXPECT_EQ(dialog.remote_target->toString(), "sip:bob@10.0.0.1:5060");

    auto moved = f.request([&] {
        std::string text = requestText("INVITE", "z9hG4bKr2", "uastag", 3);
        const auto at = text.find("Contact: <sip:bob@10.0.0.1:5060>");
        // 32 is the length of the Contact text searched for, so the whole header value is swapped
        // and the rest of the message stays as it was.
        text.replace(at, 32, "Contact: <sip:bob@10.7.7.7:5090>");
        return text;
    }());
    InviteServerTransaction::create(&f.ua, f.transport.get(), moved);
    dialog.receiveRequest(moved);
    // Receiving the re-INVITE does not move the target yet; the new Contact counts only once the
    // 200 has been sent.
    EXPECT_EQ(dialog.remote_target->toString(), "sip:bob@10.0.0.1:5060");
    reply(*moved, 200);
    EXPECT_EQ(dialog.remote_target->toString(), "sip:bob@10.7.7.7:5090");
    dialog.sendRequest(SipMethod::BYE);
    EXPECT_TRUE(f.lastSent().starts_with("BYE sip:bob@10.7.7.7:5090 SIP/2.0\r\n"));
}

TEST(Dialog, ResponsesBecomeEvents)
{
    struct Case
    {
        int code;
        const char *event;
    };
    // Each code should raise exactly one event. 481 is reported as a dialog error and not as a
    // plain error like 486, since it says that the peer does not know the dialog. An empty text
    // means no event, as for the provisional 180.
    for (const Case &c : {Case{481, "dialog error"}, Case{408, "timeout"}, Case{200, "success"},
                          Case{486, "error"}, Case{180, ""}}) {
        DialogFixture f;
        auto invite = f.receive("INVITE", 1, "z9hG4bKi1");
        Dialog dialog(&f.owner, *invite, DialogType::UAS);
        auto handlers = std::make_shared<EventManager>();
        std::vector<std::string> events;
        Listener a = handlers->on<EventOnDialogError>(
            [&](const auto &) { events.push_back("dialog error"); });
        Listener b = handlers->on<EventOnSuccessResponse>(
            [&](const auto &) { events.push_back("success"); });
        Listener d =
            handlers->on<EventOnErrorResponse>([&](const auto &) { events.push_back("error"); });
        // The non-INVITE client transaction reports a 408 as a time-out of its own.
        Listener t =
            handlers->on<EventOnRequestTimeout>([&](const auto &) { events.push_back("timeout"); });
        auto bye = dialog.sendRequest(SipMethod::BYE, DialogRequestOptions{{}, handlers, {}});
        // The response is handed to the transaction directly, without passing through the
        // transport, and repeats the CSeq that the dialog gave the BYE.
        f.clientTransaction(TransactionKind::NonInviteClient)
            ->receiveResponse(c.code, f.response(c.code, "BYE", int(bye->cseq())));
        EXPECT_EQ(events,
                  c.event[0] ? std::vector<std::string>{c.event} : std::vector<std::string>{})
            << c.code;
    }
}

TEST(Dialog, ChallengedReInviteKeepsGlareProtection)
{
    DialogFixture f;
    // With a password set, the challenge can be answered, which is what makes the dialog send the
    // INVITE a second time.
    f.ua.settings.password = "alice-secret";
    // The dialog starts from a response numbered 7, so the re-INVITE gets 8, the authenticated
    // resend 9 and the last offer 10.
    auto ok = f.response(200, "INVITE", 7);
    Dialog dialog(&f.owner, *ok, DialogType::UAC);
    auto handlers = std::make_shared<EventManager>();
    int authenticated = 0;
    Listener l = handlers->on<EventOnAuthenticated>([&](const auto &) { ++authenticated; });
    dialog.sendRequest(SipMethod::INVITE, DialogRequestOptions{{}, handlers, "v=0\r\n"});
    EXPECT_EQ(dialog.local_cseq, 8);
    auto first = f.clientTransaction(TransactionKind::InviteClient);
    first->receiveResponse(
        401, f.response(401, "INVITE", 8,
                        "WWW-Authenticate: Digest realm=\"pbx\", nonce=\"n1\", qop=\"auth\"\r\n"));
    EXPECT_EQ(authenticated, 1);
    EXPECT_EQ(dialog.local_cseq, 9);
    EXPECT_NE(f.lastSent().find("CSeq: 9 INVITE\r\n"), std::string::npos);
    f.clock.advance(0);
    // The first transaction has its final answer, but the offer lives on in the resend. If the 401
    // had lowered the flag, a crossing re-INVITE would now be let through.
    EXPECT_TRUE(dialog.uac_pending_reply);

    // A crossing re-INVITE while the authenticated resend waits.
    auto incoming = f.receive("INVITE", 30, "z9hG4bKpeer");
    dialog.receiveRequest(incoming);
    EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 491 Request Pending\r\n"));
    EXPECT_TRUE(f.owner.received.empty());

    auto resend = f.clientTransaction(TransactionKind::InviteClient);
    // The resend runs in a transaction of its own, so the 200 must go to the newest one and not to
    // the one that got the 401.
    ASSERT_NE(resend, first);
    resend->receiveResponse(200, f.response(200, "INVITE", 9));
    EXPECT_FALSE(dialog.uac_pending_reply);
    // The first transaction ending later does not touch a newer offer's flag.
    dialog.sendRequest(SipMethod::INVITE);
    f.clock.advance(32000);
    EXPECT_EQ(dialog.local_cseq, 10);
}

TEST(Dialog, ASendThatFailsAtOnceMayEndTheDialogFromItsHandler)
{
    // A transport error reported during the send itself ends the call: its handler sends the
    // BYE in the dialog and drops the dialog before the failed re-INVITE's send has returned.
    // Nothing may touch the dropped dialog (the sanitizer run tells).
    DialogFixture f;
    auto invite = f.receive("INVITE", 1, "z9hG4bKi1");
    // Held by pointer so that the handler can destroy the dialog while one of its own methods is
    // still running.
    auto dialog = std::make_unique<Dialog>(&f.owner, *invite, DialogType::UAS);
    reply(*invite, 200);
    dialog->receiveRequest(f.receive("ACK", 1, "z9hG4bKi1"));
    // From here on each send fails at once, so the error handler runs inside sendRequest and not
    // later from the event loop.
    f.socket->refuseSends = true;
    auto handlers = std::make_shared<EventManager>();
    int failures = 0;
    Listener l = handlers->on<EventOnTransportError>([&](const auto &) {
        ++failures;
        // The BYE has to go first, because the dialog no longer exists after the reset. It is sent
        // without handlers, so its own failure does not come back here and the count stays at 1.
        dialog->sendRequest(SipMethod::BYE);
        dialog.reset();
    });
    dialog->sendRequest(SipMethod::INVITE, DialogRequestOptions{{}, handlers, "v=0\r\n"});
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(dialog);
    // The destroyed dialog must have left the user agent's list, or a dangling pointer would
    // remain there.
    EXPECT_TRUE(f.ua.dialogs.empty());
}
