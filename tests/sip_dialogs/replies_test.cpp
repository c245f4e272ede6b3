/*
 * Pins down the text of SIP responses: header order, which optional headers a method or status
 * code brings, To tags, bodies and the refusal of bad codes. StackFixture turns request text into
 * a request; a test then reads the string from buildReply() or the last message the transport
 * sent. reply() needs a server transaction created for the request beforehand, while replySl()
 * works without one.
 */
#include "talvenet/exceptions.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"

#include "sip_dialogs/stack_fixture.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Responses must repeat both Via lines in this order. The first holds the branch z9hG4bKr1, so a
// comparison with this constant needs a request made with that branch.
const std::string kViaLines = "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKr1\r\n"
                              "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKfar\r\n";
const std::string kFromCallId = "From: \"Bob\" <sip:bob@pbx.example.com>;tag=bobtag\r\n"
                                "Call-ID: call-1@client\r\n";
const std::string kRecordRoutes = "Record-Route: <sip:p1.example;lr>\r\n"
                                  "Record-Route: <sip:p2.example;lr>\r\n";

std::string tagOf(const std::string &text)
{
    const std::string to = headerLine(text, "To");
    const auto at = to.find(";tag=");
    return at == std::string::npos ? "" : to.substr(at + 5);
}

} // namespace

TEST(Replies, RingingToInviteIsByteExact)
{
    StackFixture f;
    auto invite =
        f.request(requestText("INVITE", "z9hG4bKr1", "", 1, "call-1@client", kRecordRoutes));
    // Creating the transaction sends the 100 by itself; no reply() call is involved.
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    // The 100 carries neither a tag nor Record-Route.
    EXPECT_EQ(f.lastSent(), "SIP/2.0 100 Trying\r\n" + kViaLines +
                                "To: <sip:alice@pbx.example.com>\r\n" + kFromCallId +
                                "CSeq: 1 INVITE\r\nSupported: ice,replaces,outbound\r\n"
                                "Content-Length: 0\r\n\r\n");
    invite->to_tag = "sess1";
    // The blanks around the extra header are expected to be trimmed, and the line lands between
    // CSeq and Supported.
    reply(*invite, 180, ReplyOptions{{}, {"  X-Extra: yes  "}});
    EXPECT_EQ(f.lastSent(), "SIP/2.0 180 Ringing\r\n" + kRecordRoutes + kViaLines +
                                "To: <sip:alice@pbx.example.com>;tag=sess1\r\n" + kFromCallId +
                                "CSeq: 1 INVITE\r\nX-Extra: yes\r\n"
                                "Supported: ice,replaces,outbound\r\nContent-Length: 0\r\n\r\n");
}

TEST(Replies, RecordRouteOnlyFor101To200)
{
    struct Case
    {
        int code;
        bool recordRoute;
    };
    // 200 is the last code with Record-Route and 202 already goes without, though both are success
    // codes. The 100 is covered by the byte-exact test above.
    for (const Case &c : {Case{200, true}, Case{202, false}, Case{183, true}, Case{486, false}}) {
        StackFixture f;
        auto invite =
            f.request(requestText("INVITE", "z9hG4bKr1", "", 1, "call-1@client", kRecordRoutes));
        IncomingRequest &request = *invite;
        EXPECT_EQ(buildReply(request, c.code, {}).find("Record-Route: ") != std::string::npos,
                  c.recordRoute)
            << c.code;
    }
}

TEST(Replies, TagsSupportedAndAllowLines)
{
    StackFixture f;
    auto bye = f.request(requestText("BYE", "z9hG4bKr1"));
    // The same request answered twice gets two different tags. Code that sends several responses
    // to one request therefore has to set to_tag itself first.
    const std::string first = buildReply(*bye, 486, {});
    const std::string second = buildReply(*bye, 486, {});
    EXPECT_FALSE(tagOf(first).empty());
    EXPECT_NE(tagOf(first), tagOf(second));
    EXPECT_EQ(headerLine(first, "Supported"), "Supported: outbound");

    // A To header that already carries a tag keeps it unchanged.
    auto inDialog = f.request(requestText("BYE", "z9hG4bKr1", "have"));
    EXPECT_EQ(headerLine(buildReply(*inDialog, 200, {}), "To"),
              "To: <sip:alice@pbx.example.com>;tag=have");

    auto options = f.request(requestText("OPTIONS", "z9hG4bKr1"));
    const std::string ok = buildReply(*options, 200, {});
    // Searching for the three lines as one string also fixes their order.
    EXPECT_NE(ok.find("Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                      "Accept: application/sdp, application/dtmf-relay\r\nSupported: outbound\r\n"),
              std::string::npos);
    // 405 lists the allowed methods and 415 the accepted body types; each leaves out the other
    // header, while the 200 to OPTIONS above has both.
    auto message = f.request(requestText("MESSAGE", "z9hG4bKr1"));
    const std::string notAllowed = buildReply(*message, 405, {});
    EXPECT_NE(notAllowed.find("Allow: "), std::string::npos);
    EXPECT_EQ(notAllowed.find("Accept: "), std::string::npos);
    const std::string unsupported = buildReply(*message, 415, {});
    EXPECT_EQ(unsupported.find("Allow: "), std::string::npos);
    EXPECT_NE(unsupported.find("Accept: "), std::string::npos);

    // The settings are changed after the fixture was built and must show up in the next reply:
    // session_timers adds "timer" and pub_gruu adds "gruu", both ahead of the fixed entries.
    f.ua.settings.session_timers = true;
    f.ua.ownContact.pub_gruu = "sip:alice@pbx;gr";
    auto invite = f.request(requestText("INVITE", "z9hG4bKr1"));
    EXPECT_EQ(headerLine(buildReply(*invite, 180, {}), "Supported"),
              "Supported: timer,gruu,ice,replaces,outbound");
    // For UPDATE, "gruu" stays out even with pub_gruu set, and "ice" appears once the reply has a
    // body.
    auto update = f.request(requestText("UPDATE", "z9hG4bKr1", "t"));
    EXPECT_EQ(headerLine(buildReply(*update, 200, {}), "Supported"),
              "Supported: timer,replaces,outbound");
    ReplyOptions withBody;
    withBody.body = "v=0\r\n";
    EXPECT_EQ(headerLine(buildReply(*update, 200, withBody), "Supported"),
              "Supported: timer,ice,replaces,outbound");
}

TEST(Replies, ReasonAndBody)
{
    StackFixture f;
    auto invite = f.request(requestText("INVITE", "z9hG4bKr1"));
    EXPECT_TRUE(buildReply(*invite, 488, {}).starts_with("SIP/2.0 488 Not Acceptable Here\r\n"));
    ReplyOptions own;
    own.reason = "Go away";
    EXPECT_TRUE(buildReply(*invite, 403, own).starts_with("SIP/2.0 403 Go away\r\n"));
    // 499 has no default phrase. The space after the code must remain, because the status line's
    // syntax requires it even before an empty reason.
    EXPECT_TRUE(buildReply(*invite, 499, {}).starts_with("SIP/2.0 499 \r\n"));

    ReplyOptions ascii;
    // Five bytes: three visible characters plus CR and LF. The content type is filled in although
    // none was given.
    ascii.body = "v=0\r\n";
    const std::string plain = buildReply(*invite, 200, ascii);
    EXPECT_TRUE(
        plain.ends_with("Content-Type: application/sdp\r\nContent-Length: 5\r\n\r\nv=0\r\n"));
    ReplyOptions accented;
    // Content-Length counts bytes: "s=" is two and the accented letter two more, so 4 and not 3.
    accented.body = "s=\xc3\xa9"; // one two-byte character
    EXPECT_TRUE(
        buildReply(*invite, 200, accented).ends_with("Content-Length: 4\r\n\r\ns=\xc3\xa9"));
}

TEST(Replies, InvalidCodesFailBeforeAnythingIsSent)
{
    StackFixture f;
    auto invite = f.request(requestText("INVITE", "z9hG4bKr1"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), invite);
    // Taken after the transaction was created, since that already sent the 100.
    const std::size_t before = f.sentCount();
    // The nearest codes outside the valid range of 100 to 699.
    for (int code : {99, 700}) {
        try {
            reply(*invite, code);
            ADD_FAILURE() << code;
        } catch (const TypeError &e) {
            EXPECT_EQ(std::string(e.what()), "Invalid status_code: " + std::to_string(code));
        }
    }
    EXPECT_THROW(replySl(*invite, 700), TypeError);
    EXPECT_EQ(f.sentCount(), before);
    // Without a server transaction a stateful reply is refused.
    auto bye = f.request(requestText("BYE", "z9hG4bKr2"));
    EXPECT_THROW(reply(*bye, 200), TypeError);
}

TEST(Replies, StatelessHasNoExtraLines)
{
    StackFixture f;
    // Turned on so that a Supported line, if one were written, would have something to list.
    f.ua.settings.session_timers = true;
    auto invite =
        f.request(requestText("INVITE", "z9hG4bKr1", "", 1, "call-1@client", kRecordRoutes));
    replySl(*invite, 404);
    const std::string text = f.lastSent();
    // The request has no To tag, so one is generated even for a stateless reply. Its value differs
    // on each run, which is why the text is compared in two parts, before and after it.
    EXPECT_TRUE(text.starts_with("SIP/2.0 404 Not Found\r\n" + kViaLines +
                                 "To: <sip:alice@pbx.example.com>;tag="));
    EXPECT_TRUE(text.ends_with(kFromCallId + "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(text.find("Record-Route"), std::string::npos);
    EXPECT_EQ(text.find("Supported"), std::string::npos);
}
