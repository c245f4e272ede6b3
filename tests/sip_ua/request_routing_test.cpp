// Requests that arrive on the transport: who answers them and with what, MESSAGE and OPTIONS
// offered to listeners, and what is dropped after stop.
#include "talvenet/dialog/dialog.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"
#include "talvenet/transactions/replies.h"

#include "sip_ua/ua_fixture.h"
#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Shared by the tests of this file and never reset, so no two requests have the same branch or
// Call-ID. A repeated branch would look like a retransmission of an earlier request.
int branchCounter = 0;

// Builds a request from a peer. An empty toTag places it outside any dialog, and extra must hold
// whole header lines, each ending in CRLF. The first request built has branch z9hG4bKr1 and
// Call-ID call-1@peer.
std::string request(const std::string &method, const std::string &ruri,
                    const std::string &toTag = "", const std::string &extra = "")
{
    const std::string cseqMethod = method;
    std::string text = method + " " + ruri + " SIP/2.0\r\n";
    text +=
        "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKr" + std::to_string(++branchCounter) + "\r\n";
    text += "Max-Forwards: 70\r\n";
    text += "To: <sip:1001@pbx.example.com>" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n";
    text += "From: \"Bob\" <sip:1002@pbx.example.com>;tag=bobtag\r\n";
    text += "Call-ID: call-" + std::to_string(branchCounter) + "@peer\r\n";
    text += "CSeq: 5 " + cseqMethod + "\r\n";
    text += "Contact: <sip:1002@10.0.0.2>\r\n";
    text += extra;
    text += "Content-Length: 0\r\n\r\n";
    return text;
}

} // namespace

// No listener is attached, so these are the agent's automatic answers. The To tag decides much of
// it: INFO without one gets 405, while INFO with one claims a dialog that does not exist and gets
// 481. An unknown user gives 404, but an ACK stays unanswered in any case.
TEST(RequestRouting, AnswersByMethodAndDialogTable)
{
    struct Row
    {
        std::string method;
        std::string user; // "" = the contact's random user
        std::string toTag;
        std::string extra;
        std::string answer; // last status line sent, "" = nothing
    };
    const std::vector<Row> rows = {
        {"OPTIONS", "1001", "", "", "SIP/2.0 200 OK"},
        {"OPTIONS", "", "", "", "SIP/2.0 200 OK"},
        {"OPTIONS", "1001", "peer", "", "SIP/2.0 200 OK"},
        {"OPTIONS", "9999", "", "", "SIP/2.0 404 Not Found"},
        {"ACK", "9999", "", "", ""},
        {"MESSAGE", "1001", "", "", "SIP/2.0 405 Method Not Allowed"},
        {"MESSAGE", "1001", "peer", "", "SIP/2.0 405 Method Not Allowed"},
        {"INVITE", "1001", "", "", "SIP/2.0 405 Method Not Allowed"},
        {"SUBSCRIBE", "1001", "", "Event: presence\r\n", "SIP/2.0 405 Method Not Allowed"},
        {"BYE", "1001", "", "", "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"INFO", "1001", "peer", "", "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"BYE", "1001", "peer", "", "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"NOTIFY", "1001", "peer", "Event: refer\r\n", "SIP/2.0 481 Subscription does not exist"},
        {"NOTIFY", "1001", "", "Event: check-sync\r\n", "SIP/2.0 200 OK"},
        {"ACK", "1001", "peer", "", ""},
        {"ACK", "1001", "", "", ""},
        {"INFO", "1001", "", "", "SIP/2.0 405 Method Not Allowed"},
        {"CANCEL", "1001", "", "", "SIP/2.0 481 Call/Transaction Does Not Exist"},
        {"OPTIONS", "sips:1001", "", "", "SIP/2.0 416 Unsupported URI Scheme"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.method + " to " + row.user + " tag " + row.toTag);
        // A new agent for every row, without a REGISTER on connect, so whatever is in the sent
        // list answers this row's request.
        UaFixture f(false);
        f.startAndConnect();
        // The random contact user is known once the agent exists, so the table leaves it empty and
        // it is filled in here.
        const std::string user = row.user.empty() ? *f.ua->contact().uri->user() : row.user;
        const std::string ruri =
            (user.starts_with("sips:") ? user : "sip:" + user) + "@pbx.example.com";
        f.deliver(request(row.method, ruri, row.toTag, row.extra));
        // When nothing was sent, lastSent and firstLine both give an empty string, which is what
        // the ACK rows expect.
        EXPECT_EQ(firstLine(f.lastSent()), row.answer);
    }
}

TEST(RequestRouting, OutOfDialogNotifyIsAnnounced)
{
    UaFixture f(false);
    f.startAndConnect();
    int announced = 0;
    Listener l = f.ua->on<EventSipEvent>([&](const EventSipEvent &e) {
        ++announced;
        EXPECT_EQ(e.request->method, SipMethod::NOTIFY);
    });
    // The table above shows the 200 for this same request; here the point is that listeners hear
    // of it too, once.
    f.deliver(request("NOTIFY", "sip:1001@pbx.example.com", "", "Event: check-sync\r\n"));
    EXPECT_EQ(announced, 1);
}

TEST(RequestRouting, InviteWithReplacesForUnknownDialogGets481)
{
    UaFixture f(false);
    f.startAndConnect();
    // Without a session listener an INVITE is answered 405 before Replaces matters, so this empty
    // handler is needed to reach the 481.
    Listener l = f.ua->on<EventNewRTCSession>([](const auto &) {});
    f.deliver(request("INVITE", "sip:1001@pbx.example.com", "",
                      "Replaces: abc@host;to-tag=a;from-tag=b\r\n"));
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 481 Call/Transaction Does Not Exist");
}

// A listener changes the automatic answer: MESSAGE gets 405 without one and 200 with one, sent
// after the listener has returned.
TEST(RequestRouting, MessageAndOptionsListenersRunBeforeTheAutomaticAnswer)
{
    UaFixture f(false);
    f.startAndConnect();
    std::vector<std::string> seen;
    Listener l = f.ua->on<EventNewMessage>([&](const EventNewMessage &e) {
        // The number of messages sent so far is stored in the text, so sent=0 in the final
        // comparison proves that no answer had left yet.
        seen.push_back("message sent=" + std::to_string(f.socket->sent.size()));
        EXPECT_EQ(e.originator, Originator::remote);
        ASSERT_TRUE(e.message);
        EXPECT_EQ(e.message->direction, Direction::incoming);
        // The message counts as an applicant while its listeners run; the check at the end of the
        // test sees it released again.
        EXPECT_EQ(f.ua->applicantCount(), 1u);
    });
    // Added to the same Listener object, so one variable holds both subscriptions.
    f.ua->on<EventNewOptions>(l, [&](const EventNewOptions &e) {
        seen.push_back("options");
        // A listener that answers itself: no second answer follows.
        reply(*e.request, 486);
        // Setting this flag holds back the automatic 200; the reply alone does not tell the
        // agent's caller that the request is settled.
        e.options->answered = true;
    });
    // The To tag makes no difference for MESSAGE, which is offered to listeners even when it names
    // a dialog.
    f.deliver(request("MESSAGE", "sip:1001@pbx.example.com", "peer"));
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 200 OK");
    const auto afterMessage = f.socket->sent.size();
    f.deliver(request("OPTIONS", "sip:1001@pbx.example.com"));
    // Exactly one more message: the listener's 486 and no 200 after it.
    EXPECT_EQ(f.socket->sent.size(), afterMessage + 1);
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 486 Busy Here");
    EXPECT_EQ(seen, (std::vector<std::string>{"message sent=0", "options"}));
    EXPECT_EQ(f.ua->applicantCount(), 0u);
}

TEST(RequestRouting, AfterStopRequestsAreDroppedAndReconnectChangesNothing)
{
    UaFixture f(false);
    f.startAndConnect();
    f.ua->stop();
    EXPECT_EQ(f.ua->status(), UAStatus::userClosed);
    f.deliver(request("OPTIONS", "sip:1001@pbx.example.com"));
    // Registration is off, so an empty list means that the OPTIONS got no answer at all.
    EXPECT_TRUE(f.socket->sent.empty());
    // A socket that opens late must not bring a stopped agent back to ready.
    f.socket->open();
    EXPECT_EQ(f.ua->status(), UAStatus::userClosed);
    EXPECT_FALSE(f.ua->dynamicSettings());

    // Start after stop restarts: status init, connect, ready on open.
    f.ua->start();
    f.socket->open();
    EXPECT_EQ(f.ua->status(), UAStatus::ready);
    f.deliver(request("OPTIONS", "sip:1001@pbx.example.com"));
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 200 OK");
}

namespace {

// A call session as far as its dialog sees it: records what reaches it.
struct RecordingOwner final : DialogOwner
{
    // Borrowed from the fixture and null until the test sets it.
    UA *agent = nullptr;
    std::vector<std::string> received;
    UserAgentInterface *ua() const override { return agent; }
    void receiveRequest(const std::shared_ptr<IncomingRequest> &request) override
    {
        // Keeping the method names in order of arrival is enough to show which requests were
        // routed here.
        received.emplace_back(SipMethodHelper::getName(*request->method));
    }
};

} // namespace

TEST(RequestRouting, InDialogRequestsReachTheirDialog)
{
    UaFixture f(false);
    f.startAndConnect();
    // Declared after the fixture and before the dialog, so the dialog, which is given a pointer to
    // this owner, is destroyed first and the user agent last.
    RecordingOwner owner;
    owner.agent = f.ua.get();
    // The dialog of an answered incoming call: local tag "localtag", remote tag "bobtag".
    auto invite = std::dynamic_pointer_cast<IncomingRequest>(
        parseMessage(request("INVITE", "sip:1001@pbx.example.com", "localtag"), f.ua.get()));
    ASSERT_TRUE(invite);
    // Parsed directly instead of delivered through the socket, so the agent neither answers the
    // INVITE nor makes a session of its own for it.
    auto dialog = std::make_unique<Dialog>(&owner, *invite, DialogType::UAS);
    const std::string callId = *invite->call_id;

    // Takes a fresh request and moves it into the dialog: the Call-ID becomes that of the INVITE
    // and the CSeq the given number, while the branch stays new. For INFO and 6 the line reads
    // "CSeq: 6 INFO".
    auto inDialog = [&](const std::string &method, int cseq, const std::string &extra = "") {
        std::string text = request(method, "sip:1001@pbx.example.com", "localtag", extra);
        const auto start = text.find("Call-ID: ");
        text.replace(start, text.find("\r\n", start) - start, "Call-ID: " + callId);
        const auto cs = text.find("CSeq: 5");
        // The 7 characters are "CSeq: 5"; the method after them stays.
        text.replace(cs, 7, "CSeq: " + std::to_string(cseq));
        return text;
    };
    // The INVITE had CSeq 5, so the numbers go up from 6 as they must within a dialog.
    f.deliver(inDialog("INFO", 6));
    f.deliver(inDialog("BYE", 7));
    EXPECT_EQ(owner.received, (std::vector<std::string>{"INFO", "BYE"}));
    // MESSAGE and OPTIONS are never routed to the dialog.
    f.deliver(inDialog("MESSAGE", 8));
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 405 Method Not Allowed");
    EXPECT_EQ(owner.received.size(), 2u);

    // INVITE with Replaces naming this dialog goes to its session.
    Listener l = f.ua->on<EventNewRTCSession>([](const auto &) {});
    // The request itself has no To tag and a Call-ID of its own; Replaces alone leads to the
    // dialog. Its to-tag is our local tag and its from-tag the peer's.
    f.deliver(request("INVITE", "sip:1001@pbx.example.com", "",
                      "Replaces: " + callId + ";to-tag=localtag;from-tag=bobtag\r\n"));
    EXPECT_EQ(owner.received.back(), "INVITE");

    // Once the dialog is gone, the same kind of INFO that was routed above finds nothing and gets
    // 481.
    dialog->terminate();
    dialog.reset();
    f.deliver(inDialog("INFO", 9));
    EXPECT_EQ(firstLine(f.lastSent()), "SIP/2.0 481 Call/Transaction Does Not Exist");
}

TEST(RequestRouting, InsaneMessagesAreDroppedWithTheirText)
{
    LogCapture logs;
    UaFixture f(false);
    f.startAndConnect();
    // A body longer than its Content-Length says.
    std::string text = request("OPTIONS", "sip:1001@pbx.example.com");
    // The 17 characters are "Content-Length: 0". The header now promises 9 bytes while the body
    // appended below has 2.
    text.replace(text.find("Content-Length: 0"), 17, "Content-Length: 9");
    f.deliver(text + "12");
    bool dumped = false;
    // The log line goes on with the message text, so only its beginning is compared.
    for (const auto &message : logs.messages(LogLevel::warning))
        dumped = dumped ||
                 message.starts_with("Incoming message did not pass sanity test, dumping it: ");
    EXPECT_TRUE(dumped);
    // What must not appear is the 200 that this OPTIONS gets when its length is right.
    EXPECT_NE(firstLine(f.lastSent()), "SIP/2.0 200 OK");
}
