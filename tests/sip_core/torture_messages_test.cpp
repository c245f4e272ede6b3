// The RFC 4475 and RFC 5118 torture messages through the message parser: each either accepted
// with the fields stated here, or dropped with its log line. Messages the RFCs call invalid but
// that only the sanity checks or the layers above refuse are accepted here by design.
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace talvenet;
using talvenet::testing::LogCapture;

namespace {

// Reads one message from the fuzzing corpus, so a change to a corpus file also changes what is
// tested here. Binary mode keeps the CR LF and NUL bytes as they are. If the file cannot be opened
// the result is an empty string, with no error at this point.
std::string readMessage(const std::string &name)
{
    std::ifstream file(std::string(HALVESTRA_SOURCE_DIR) + "/fuzz/corpus/sip_message/" + name +
                           ".sip",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives null for a response, so only the checks of request messages may use the result without
// testing it.
const IncomingRequest *request(const IncomingMessage &message)
{
    return dynamic_cast<const IncomingRequest *>(&message);
}

// The expected result for one message that the parser accepts. The name is the corpus file without
// its extension.
struct Accepted
{
    const char *name;
    std::optional<std::string> branch; // none: the top Via has no branch
    // The numbers in scalar02 and scalarlg are too big for 64 bits and are expected to come out as
    // 0, without the message being dropped.
    std::int64_t cseq;
    // Empty when the method is not one of the SipMethod values, as for intmeth, esc02 and
    // mismatch02. Such a message is still accepted.
    std::optional<SipMethod> method;
    // Extra checks for this message; without them only the branch, CSeq and method are compared.
    std::function<void(const IncomingMessage &)> check = nullptr;
};

} // namespace

TEST(TortureMessages, Accepted)
{
    // Discards what the grammar writes, since many of these messages are odd on purpose. Errors
    // are still seen through LogCapture.
    Grammar::setOutputSink([](std::string_view) {});
    // The branch is expected just as it stands in the message: wsinv has one without the usual
    // "z9hG4bK" start, and badbranch has nothing after it. Judging it is not the parser's task.
    const Accepted cases[] = {
        {"rfc4475-wsinv", "390skdjuw", 9, SipMethod::INVITE,
         [](const IncomingMessage &m) {
             EXPECT_EQ(m.to_tag, "1918181833n");
             EXPECT_EQ(m.from_tag, "98asjd8");
             EXPECT_EQ(m.call_id, "wsinv.ndaksdj@192.0.2.1");
             EXPECT_EQ(m.getHeaders("via").size(), 2u); // one entry per line
             EXPECT_EQ(m.body->size(), 150u);
         }},
        {"rfc4475-intmeth", "z9hG4bK-.!%66*_+`'~", 139122385, std::nullopt},
        {"rfc4475-esc01", "z9hG4bKkdjuw", 234234, SipMethod::INVITE,
         [](const IncomingMessage &m) {
             // The colon and the at sign are percent-escaped in the message. They are decoded only
             // after the URI has been split, so they stay part of the user and the scheme remains
             // sip.
             EXPECT_EQ(request(m)->ruri->user(), "sips:user@example.com");
         }},
        {"rfc4475-escnull", "z9hG4bKkdjuw", 14398234, SipMethod::REGISTER,
         [](const IncomingMessage &m) {
             ASSERT_TRUE(m.to);
             // The length is given because a plain C string would end at the NUL after "null-": 5
             // + 1 + 5 = 11 characters.
             EXPECT_EQ(m.to->uri().user(), std::string("null-\0-null", 11));
         }},
        {"rfc4475-esc02", "z9hG4bK209%fzsnel234", 29344, std::nullopt},
        {"rfc4475-lwsdisp", "z9hG4bKkdjuw", 60, SipMethod::OPTIONS},
        {"rfc4475-longreq", std::nullopt, 3882340, SipMethod::INVITE},
        {"rfc4475-dblreq", "z9hG4bKkdjuw23492", 8, SipMethod::REGISTER,
         [](const IncomingMessage &m) { EXPECT_EQ(m.body, ""); }},
        {"rfc4475-semiuri", "z9hG4bKkdjuw", 8, SipMethod::OPTIONS,
         [](const IncomingMessage &m) {
             // The semicolon stands before the at sign that ends the user part, so "par=u" belongs
             // to the user and is not a URI parameter.
             EXPECT_EQ(request(m)->ruri->user(), "user;par=u@example.net");
         }},
        {"rfc4475-transports", "z9hG4bKkdjuw", 60, SipMethod::OPTIONS},
        {"rfc4475-multipart-01", "z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-", 1,
         SipMethod::MESSAGE},
        {"rfc4475-unreason", "z9hG4bK1324923", 35, SipMethod::INVITE,
         [](const IncomingMessage &m) { EXPECT_EQ(m.status_code, 200); }},
        {"rfc4475-noreason", "z9hG4bK2398ndaoe", 35, SipMethod::INVITE,
         [](const IncomingMessage &m) { EXPECT_EQ(m.reason_phrase, ""); }},
        {"rfc4475-mcl01", "z9hG4bK293423", 15932, SipMethod::OPTIONS,
         [](const IncomingMessage &m) { EXPECT_EQ(m.body->size(), 67u); }},
        {"rfc4475-multi01", "z9hG4bKkdjuw", 59, SipMethod::INVITE,
         [](const IncomingMessage &m) {
             // The message repeats headers that may occur only once. The last one of each is used,
             // which also gives CSeq 59, while both Contact lines are kept.
             EXPECT_EQ(m.call_id, "multi01.98asdh@192.0.2.2");
             EXPECT_EQ(m.from_tag, "2923420123");
             EXPECT_EQ(m.to->uri().user(), "other");
             EXPECT_EQ(m.getHeaders("contact").size(), 2u);
         }},
        {"rfc4475-zeromf", "z9hG4bKkdjuw2349i", 39234321, SipMethod::OPTIONS},
        {"rfc4475-cparam01", "z9hG4bKkdjuw", 2, SipMethod::REGISTER},
        {"rfc4475-cparam02", "z9hG4bKkdjuw", 3, SipMethod::REGISTER},
        {"rfc4475-regescrt", "z9hG4bKkdjuw", 14398234, SipMethod::REGISTER},
        {"rfc4475-regaut01", "z9hG4bKkdjuw", 9338, SipMethod::REGISTER},
        {"rfc4475-invut", "z9hG4bKkdjuw", 235448, SipMethod::INVITE},
        {"rfc4475-bext01", "z9hG4bKkdjuw", 8, SipMethod::OPTIONS},
        {"rfc4475-sdp01", "z9hG4bKkdjuw", 8, SipMethod::INVITE},
        {"rfc4475-badbranch", "z9hG4bK", 8, SipMethod::OPTIONS},
        {"rfc4475-clerr", "z9hG4bK-39234-23523", 8, SipMethod::INVITE},
        {"rfc4475-insuf", "z9hG4bKkdj.insuf", 193942, SipMethod::INVITE},
        {"rfc4475-bcast", "z9hG4bK1324923", 35, SipMethod::INVITE},
        // The RFC expects these refused; here the sanity checks or the user agent decide.
        {"rfc4475-trws", "z9hG4bK299342093", 238923, SipMethod::OPTIONS},
        {"rfc4475-badvers", "z9hG4bKkdjuw", 1, SipMethod::OPTIONS},
        {"rfc4475-mismatch01", "z9hG4bKkdjuw", 8, SipMethod::OPTIONS},
        {"rfc4475-mismatch02", "z9hG4bKkdjuw", 8, std::nullopt},
        {"rfc4475-scalar02", "z9hG4bK342sdfoi3", 0, SipMethod::REGISTER},
        {"rfc4475-scalarlg", "z9hG4bKzzxdiwo34sw", 0, SipMethod::OPTIONS},
        {"rfc4475-escruri", "z9hG4bKkdjuw", 149209342, SipMethod::INVITE},
        {"rfc4475-regbadct", "z9hG4bKkdjuw", 1, SipMethod::REGISTER},
        {"rfc4475-baddate", "z9hG4bKkdjuw", 1392934, SipMethod::INVITE},
        {"rfc4475-badinv01", std::nullopt, 8, SipMethod::INVITE},
        {"rfc4475-inv2543", std::nullopt, 56, SipMethod::INVITE},
        // A Request-URI that is not SIP: no ruri; the user agent answers 416.
        {"rfc4475-unkscm", "z9hG4bKkdjuw39234", 3923423, SipMethod::OPTIONS,
         [](const IncomingMessage &m) { EXPECT_FALSE(request(m)->ruri); }},
        {"rfc4475-novelsc", "z9hG4bKkdjuw39234", 3923423, SipMethod::OPTIONS,
         [](const IncomingMessage &m) { EXPECT_FALSE(request(m)->ruri); }},
        {"rfc5118-ipv6-good", "z9hG4bKas3-111", 98176, SipMethod::REGISTER,
         [](const IncomingMessage &m) { EXPECT_EQ(request(m)->ruri->host(), "[2001:db8::10]"); }},
        {"rfc5118-port-ambiguous", "z9hG4bKas3-111", 98176, SipMethod::REGISTER,
         [](const IncomingMessage &m) {
             // Inside the brackets "5070" is read as the last group of the address, so the URI has
             // no port. In the next case it follows the closing bracket and is the port.
             EXPECT_EQ(request(m)->ruri->host(), "[2001:db8::10:5070]");
             EXPECT_FALSE(request(m)->ruri->port());
         }},
        {"rfc5118-port-unambiguous", "z9hG4bKas3-111", 98176, SipMethod::REGISTER,
         [](const IncomingMessage &m) { EXPECT_EQ(request(m)->ruri->port(), 5070); }},
        {"rfc5118-via-received-param-with-delim", "z9hG4bKas3-111", 321, SipMethod::BYE},
        {"rfc5118-via-received-param-no-delim", "z9hG4bKas3", 921, SipMethod::OPTIONS},
        {"rfc5118-mult-ip-in-header", "z9hG4bKas3-111", 89187, SipMethod::BYE},
        {"rfc5118-ipv4-mapped-ipv6", "z9hG4bKbh19", 612, SipMethod::INVITE},
        {"rfc5118-ipv6-correct-abnf-2-colons", "z9hG4bKas3-111", 689, SipMethod::OPTIONS},
        {"rfc5118-ipv6-in-sdp", "z9hG4bKas3-111", 8612, SipMethod::INVITE},
        {"rfc5118-mult-ip-in-sdp", "z9hG4bKas3-111", 8912, SipMethod::INVITE},
    };
    for (const auto &c : cases) {
        // Adds the file name to a failure, as all messages share the same assertions.
        SCOPED_TRACE(c.name);
        // A new capture for each message, so that a log line of one cannot count for the next.
        LogCapture logs;
        const auto message = parseMessage(readMessage(c.name), nullptr);
        // Stops the test here, because the lines below use the message.
        ASSERT_TRUE(message);
        // An accepted message must not leave an error line, even if one of its headers is unusual.
        EXPECT_TRUE(logs.messages(LogLevel::error).empty());
        EXPECT_EQ(message->via_branch, c.branch);
        EXPECT_EQ(message->cseq, c.cseq);
        EXPECT_EQ(message->method, c.method);
        if (c.check)
            c.check(*message);
    }
    // The sink is set through a static function and would otherwise stay in force for later tests.
    Grammar::setOutputSink(nullptr);
}

TEST(TortureMessages, Dropped)
{
    Grammar::setOutputSink([](std::string_view) {});
    // Each file is paired with the one error line expected. A bad start line is quoted in full
    // with its blanks unchanged, while a bad header is only named. In bigcode the status code
    // 4294967301 is 2^32 + 5, so a parser using 32 bits might wrongly take it for 5.
    const std::pair<const char *, const char *> cases[] = {
        {"rfc4475-ltgtruri", "parseMessage() | error parsing first line of SIP message: \"INVITE "
                             "<sip:user@example.com> SIP/2.0\""},
        {"rfc4475-lwsruri", "parseMessage() | error parsing first line of SIP message: \"INVITE "
                            "sip:user@example.com; lr SIP/2.0\""},
        {"rfc4475-lwsstart", "parseMessage() | error parsing first line of SIP message: \"INVITE  "
                             "sip:user@example.com  SIP/2.0\""},
        {"rfc4475-bigcode", "parseMessage() | error parsing first line of SIP message: \"SIP/2.0 "
                            "4294967301 better not break the receiver\""},
        {"rfc4475-quotbal", "parseMessage() |error parsing header \"To\""},
        {"rfc4475-addr-spaces", "parseMessage() |error parsing header \"To\""},
        {"rfc4475-baddn", "parseMessage() |error parsing header \"From\""},
        {"rfc4475-unksm2", "parseMessage() |error parsing header \"To\""},
        {"rfc4475-ncl", "parseMessage() |error parsing header \"Content-Length\""},
        {"rfc5118-ipv6-bad", "parseMessage() | error parsing first line of SIP message: "
                             "\"REGISTER sip:2001:db8::10 SIP/2.0\""},
        {"rfc5118-ipv6-bug-abnf-3-colons",
         "parseMessage() | error parsing first line of SIP message: \"OPTIONS "
         "sip:user@[2001:db8:::192.0.2.1] SIP/2.0\""},
    };
    for (const auto &[name, log] : cases) {
        SCOPED_TRACE(name);
        LogCapture logs;
        // A dropped message is a null result, not an exception.
        EXPECT_FALSE(parseMessage(readMessage(name), nullptr));
        // Comparing the whole list also demands that there is exactly one error line: parsing
        // stops at the first fault and reports it once.
        EXPECT_EQ(logs.messages(LogLevel::error), std::vector<std::string>{log});
    }
    Grammar::setOutputSink(nullptr);
}
