/*
 * Builds outgoing requests for a test user agent and checks the text that toString produces, down
 * to the order of the header lines. Random values fill the From tag, Call-ID and CSeq unless the
 * parameters supply them, setHeader then adds or replaces lines, and toString writes the result
 * with the body and its length. Later tests cover copies, whose changes must not reach the source,
 * and the cancel path from an INVITE to its transaction.
 */
#include "talvenet/exceptions.h"
#include "talvenet/outgoing_request.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/scripted_random_source.h"
#include "support/talvenet/test_user_agent.h"

#include <gtest/gtest.h>

#include <regex>

using namespace talvenet;
using talvenet::testing::ScriptedRandomSource;
using talvenet::testing::TestUserAgent;

namespace {

const URI kTarget("sip", "bob", "pbx.example.com");

} // namespace

TEST(OutgoingRequest, DefaultsInTheirOrderByteExact)
{
    TestUserAgent ua;
    // Has to be in place before the request is built, or the defaults would not come from the
    // script.
    ScriptedRandomSource random;
    // From tag (10), Call-ID token (15), then the CSeq draw.
    random.doubles = {};
    for (int i = 0; i < 25; ++i)
        random.doubles.push_back(0.0);
    // The CSeq draw is scaled by 10000, so 0.4321 gives 4321, while each 0.0 before it picks the
    // letter a. One draw more or less in the tag or token would shift this value into the wrong
    // field.
    random.doubles.push_back(0.4321);
    OutgoingRequest request(SipMethod::OPTIONS, kTarget, &ua);
    // Via is written without a value but already holds its place; the clone test fills it through
    // setHeader.
    EXPECT_EQ(request.toString(), "OPTIONS sip:bob@pbx.example.com SIP/2.0\r\n"
                                  "Via: \r\n"
                                  "Max-Forwards: 69\r\n"
                                  "To: <sip:bob@pbx.example.com>\r\n"
                                  "From: \"Alice\" <sip:alice@pbx.example.com>;tag=aaaaaaaaaa\r\n"
                                  "Call-ID: abcdeaaaaaaaaaaaaaaa\r\n"
                                  "CSeq: 4321 OPTIONS\r\n"
                                  "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,"
                                  "NOTIFY\r\n"
                                  "Supported: outbound\r\n"
                                  "User-Agent: Halvestra test\r\n"
                                  "Content-Length: 0\r\n"
                                  "\r\n");
    EXPECT_EQ(request.cseq(), 4321);
    EXPECT_EQ(request.call_id(), "abcdeaaaaaaaaaaaaaaa");
}

TEST(OutgoingRequest, RandomDefaultsHaveTheirShapes)
{
    TestUserAgent ua;
    OutgoingRequest request(SipMethod::MESSAGE, kTarget, &ua);
    EXPECT_TRUE(std::regex_match(*request.from().getParam("tag"), std::regex("[a-z0-9]{10}")));
    EXPECT_TRUE(std::regex_match(request.call_id(), std::regex("abcde[a-z0-9]{15}")));
    EXPECT_GE(request.cseq(), 0);
    // The bound is exclusive: a draw just below 1 gives 9999.
    EXPECT_LT(request.cseq(), 10000);
    EXPECT_FALSE(request.to().hasParam("tag"));
}

TEST(OutgoingRequest, ParamsRoutesAndLaterHeaders)
{
    TestUserAgent ua;
    OutgoingRequestParams params;
    // Each entry becomes its own Route line, in list order and ahead of Via.
    params.route_set = std::vector<std::string>{"<sip:p1.example;lr>", "<sip:p2.example;lr>"};
    params.to_tag = "tt";
    params.to_display_name = "Bob";
    params.from_tag = "ff";
    params.call_id = "cid";
    params.cseq = 7;
    OutgoingRequest request(SipMethod::BYE, kTarget, &ua, params, {"X-Extra: 1"});
    // A header set afterwards gets canonical case and lands between the identity headers and the
    // extra ones, hence before X-Extra.
    request.setHeader("authorization", "Digest x");
    const std::string text = request.toString();
    EXPECT_EQ(text.substr(0, text.find("Allow:")),
              "BYE sip:bob@pbx.example.com SIP/2.0\r\n"
              "Route: <sip:p1.example;lr>\r\n"
              "Route: <sip:p2.example;lr>\r\n"
              "Via: \r\n"
              "Max-Forwards: 69\r\n"
              "To: \"Bob\" <sip:bob@pbx.example.com>;tag=tt\r\n"
              "From: \"Alice\" <sip:alice@pbx.example.com>;tag=ff\r\n"
              "Call-ID: cid\r\n"
              "CSeq: 7 BYE\r\n"
              "Authorization: Digest x\r\n"
              "X-Extra: 1\r\n");

    // A route set that is present but empty writes no Route line.
    params.route_set = std::vector<std::string>{};
    OutgoingRequest noRoute(SipMethod::BYE, kTarget, &ua, params);
    EXPECT_EQ(noRoute.toString().find("Route:"), std::string::npos);
}

TEST(OutgoingRequest, ExtraHeaderLookupAndReplacement)
{
    TestUserAgent ua;
    // Names in extra lines are trimmed and compared without regard to case, and values are trimmed
    // too, so the two X-A lines read as 1 and 2.
    OutgoingRequest request(
        SipMethod::INVITE, kTarget, &ua, {},
        {"Content-Type: application/sdp", "  contact :<sip:old@x>", "X-A: 1", "x-a:  2 "});
    EXPECT_EQ(request.getHeader("Content-Type"), "application/sdp");
    EXPECT_EQ(request.getHeaders("X-A"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(request.hasHeader("x-a"));
    EXPECT_TRUE(request.getHeaders("X-Missing").empty());
    EXPECT_FALSE(request.getHeader("X-Missing"));
    // A name has to match in full; the contact line does not answer for Contact-X.
    EXPECT_FALSE(request.hasHeader("Contact-X"));

    // Setting a header drops the extra line of the same name, otherwise the message would carry
    // two Contact lines.
    request.setHeader("Contact", "<sip:new@x>");
    const std::string text = request.toString();
    EXPECT_EQ(text.find("old@x"), std::string::npos);
    EXPECT_NE(text.find("\r\nContact: <sip:new@x>\r\n"), std::string::npos);
    EXPECT_EQ(request.getHeader("contact"), "<sip:new@x>");
}

TEST(OutgoingRequest, ExtraHeaderLinesNeverSplitTheMessage)
{
    TestUserAgent ua;
    // One list entry has to stay one header line: CR, LF and NUL are dropped, so the Via text
    // remains inside the X-Evil value. The second string is given its length of 10 because a plain
    // literal would end at the NUL.
    OutgoingRequest request(
        SipMethod::MESSAGE, kTarget, &ua, {},
        {"X-Evil: a\r\nVia: SIP/2.0/WSS forged\r\n", std::string("X-Nul: a\0b", 10)});
    const std::string text = request.toString();
    EXPECT_NE(text.find("\r\nX-Evil: aVia: SIP/2.0/WSS forged\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nX-Nul: ab\r\n"), std::string::npos);
}

TEST(OutgoingRequest, BodyAndContentLength)
{
    TestUserAgent ua;
    talvenet::testing::LogCapture logs;
    // The body is one character but two bytes in UTF-8, and Content-Length counts bytes.
    OutgoingRequest request(SipMethod::MESSAGE, kTarget, &ua, {}, {"Content-Type: text/plain"},
                            "\xC3\xA9");
    const std::string text = request.toString();
    EXPECT_TRUE(text.ends_with("Content-Length: 2\r\n\r\n\xC3\xA9")) << text;
    EXPECT_TRUE(
        logs.contains(LogLevel::debug, "Outgoing Message: SipMethod.MESSAGE body: \xC3\xA9"));
    request.setBody(std::string());
    EXPECT_TRUE(request.toString().ends_with("Content-Length: 0\r\n\r\n"));
}

TEST(OutgoingRequest, SupportedTagsByMethod)
{
    TestUserAgent ua;
    // Builds a new request on each call, so changes made to the user agent show up in the next
    // result.
    auto supported = [&](SipMethod method) {
        const std::string text = OutgoingRequest(method, kTarget, &ua).toString();
        // The label with its colon and space is 11 characters long, which puts start on the first
        // tag.
        const auto start = text.find("Supported: ") + 11;
        return text.substr(start, text.find("\r\n", start) - start);
    };
    EXPECT_EQ(supported(SipMethod::REGISTER), "path,gruu,outbound");
    EXPECT_EQ(supported(SipMethod::OPTIONS), "outbound");
    EXPECT_EQ(supported(SipMethod::INVITE), "ice,replaces,outbound");
    EXPECT_EQ(supported(SipMethod::UPDATE), "ice,outbound");
    // The timer setting affects both INVITE and UPDATE, whereas temp_gruu adds gruu to INVITE but
    // not to UPDATE.
    ua.settings.session_timers = true;
    ua.ownContact.temp_gruu = "sip:g@x";
    EXPECT_EQ(supported(SipMethod::INVITE), "timer,gruu,ice,replaces,outbound");
    EXPECT_EQ(supported(SipMethod::UPDATE), "timer,ice,outbound");
}

TEST(OutgoingRequest, CloneKeepsIdentityAndIsIndependent)
{
    TestUserAgent ua;
    OutgoingRequestParams params;
    params.route_set = std::vector<std::string>{"<sip:p1;lr>"};
    OutgoingRequest source(SipMethod::REGISTER, kTarget, &ua, params, {"Expires: 600"}, "b");
    source.setHeader("via", "SIP/2.0/WSS h.invalid;branch=z9hG4bK1");
    // Taken after the last change to the source, to be compared once the copy has been edited.
    const std::string before = source.toString();
    auto copy = source.clone();
    EXPECT_EQ(copy->call_id(), source.call_id());
    EXPECT_EQ(copy->from().getParam("tag"), source.from().getParam("tag"));
    EXPECT_EQ(copy->cseq(), source.cseq());
    // The constructor's headers keep their order; Route follows them in the copy.
    const std::string text = copy->toString();
    EXPECT_LT(text.find("CSeq:"), text.find("Route:"));
    EXPECT_NE(text.find("Via: SIP/2.0/WSS h.invalid;branch=z9hG4bK1"), std::string::npos);
    copy->setCseq(copy->cseq() + 1);
    // The CSeq number and its header line are set by separate calls, so a caller has to keep the
    // two in step.
    copy->setHeader("cseq", std::to_string(copy->cseq()) + " REGISTER");
    copy->setHeader("expires", "0");
    EXPECT_EQ(source.toString(), before);
    EXPECT_NE(copy->toString().find("Expires: 0"), std::string::npos);
}

namespace {

// Takes the place of a transaction and keeps the reasons it is given, in call order.
struct RecordingCanceller : InviteCanceller
{
    std::vector<std::optional<std::string>> reasons;
    void cancel(const std::optional<std::string> &reason) override { reasons.push_back(reason); }
};

} // namespace

TEST(OutgoingRequest, InitialInviteCancelReachesItsTransaction)
{
    TestUserAgent ua;
    InitialOutgoingInviteRequest invite(kTarget, &ua);
    invite.cancel("none yet"); // no transaction: nothing
    auto transaction = std::make_shared<RecordingCanceller>();
    invite.transaction = transaction;
    // The static cast is not checked at run time, so it is valid only because clone creates the
    // derived type. The copy must also carry the link to the transaction, as the next call goes
    // through it.
    auto copy = std::static_pointer_cast<InitialOutgoingInviteRequest>(invite.clone());
    copy->cancel("SIP;cause=487");
    // A single entry also shows that the cancel made before a transaction existed was not kept and
    // replayed.
    EXPECT_EQ(transaction->reasons, (std::vector<std::optional<std::string>>{"SIP;cause=487"}));
    transaction.reset();
    invite.cancel(); // the transaction is gone: nothing
    EXPECT_EQ(invite.method(), SipMethod::INVITE);
}

TEST(OutgoingRequest, MissingRequestUri)
{
    TestUserAgent ua;
    try {
        // The request URI is required, and leaving it out throws from the constructor.
        OutgoingRequest(SipMethod::INVITE, std::nullopt, &ua);
        FAIL();
    } catch (const TypeError &e) {
        EXPECT_EQ(e.message(), "OutgoingRequest: ctor parameters invalid!");
    }
}
