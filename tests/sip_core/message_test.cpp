/*
 * Feeds SIP text to parseMessage and checks what comes back: a typed message with its fields,
 * stored headers and body, or a null result with an error in the log. Other tests fill a message
 * by hand to reach parseHeader and parseSDP without a full parse, and the last one calls the
 * header scanner directly. Tests that need the grammar share a fixture that mutes its output and
 * restores it afterwards, because the sink is shared by the whole program.
 */
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"
#include "talvenet/sdp_reader.h"

#include "support/talvenet/log_capture.h"
#include "support/talvenet/test_user_agent.h"

#include <gtest/gtest.h>

using namespace talvenet;
using talvenet::testing::LogCapture;
using talvenet::testing::TestUserAgent;

namespace {

// The grammar reports failed parses on its own output; these tests read the stack's log only.
// They need the header rules and are skipped while the grammar lacks some.
class QuietGrammar : public ::testing::Test
{
protected:
    // Parses a message that touches header rules used below; a missing rule surfaces as
    // std::invalid_argument and becomes a skip instead of a failure. GoogleTest still runs
    // TearDown after a skip here, so the sink is restored on that path too.
    void SetUp() override
    {
        Grammar::setOutputSink([](std::string_view) {});
        try {
            const std::string probe = "SIP/2.0 200 OK\r\nVia: SIP/2.0/WSS h;branch=b\r\n"
                                      "From: <sip:a@b>;tag=1\r\nTo: <sip:a@b>\r\nCall-ID: c\r\n"
                                      "CSeq: 1 INVITE\r\nContact: <sip:a@b>\r\n"
                                      "Record-Route: <sip:p;lr>\r\nContent-Length: 0\r\n"
                                      "Max-Forwards: 1\r\nEvent: refer\r\n\r\n";
            parseMessage(probe, &ua);
            // The probe has no Min-Expires line, so that rule is tried on its own.
            Grammar::parse("60", "Min_Expires");
        } catch (const std::invalid_argument &e) {
            GTEST_SKIP() << "the grammar is not complete yet: " << e.what();
        }
    }
    void TearDown() override { Grammar::setOutputSink(nullptr); }
    TestUserAgent ua;
};

// Puts a carriage return before each line feed. Text that already holds CRLF must not be passed
// in, as it would come out with two carriage returns.
std::string crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Two values share the Contact line and two share the Record-Route line, so the parser has to
// split them while toString still gives back this exact text.
const std::string kResponse = crlf("SIP/2.0 180 Ringing\n"
                                   "Via: SIP/2.0/WSS a.invalid;branch=z9hG4bK1230000000\n"
                                   "To: <sip:bob@pbx.example>;tag=totag\n"
                                   "From: \"Alice\" <sip:alice@pbx.example>;tag=fromtag\n"
                                   "Call-ID: abcde123\n"
                                   "CSeq: 7 INVITE\n"
                                   "Contact: <sip:bob@10.0.0.2;transport=ws>, \"B\" <sip:b2@h>\n"
                                   "Record-Route: <sip:p1.example;lr>, <sip:p2.example;lr>\n"
                                   "Content-Length: 0\n"
                                   "\n");

} // namespace

TEST_F(QuietGrammar, ResponseFields)
{
    auto message = parseMessage(kResponse, &ua);
    ASSERT_TRUE(message);
    auto *response = dynamic_cast<IncomingResponse *>(message.get());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status_code, 180);
    EXPECT_EQ(response->reason_phrase, "Ringing");
    EXPECT_EQ(response->method, SipMethod::INVITE); // from CSeq
    EXPECT_EQ(response->cseq, 7);
    EXPECT_EQ(response->via_branch, "z9hG4bK1230000000");
    EXPECT_EQ(response->call_id, "abcde123");
    EXPECT_EQ(response->to_tag, "totag");
    EXPECT_EQ(response->from_tag, "fromtag");
    ASSERT_TRUE(response->from);
    EXPECT_EQ(response->from->display_name(), "Alice");
    EXPECT_EQ(response->getHeaders("contact"),
              (std::vector<std::string>{"<sip:bob@10.0.0.2;transport=ws>", "\"B\" <sip:b2@h>"}));
    ASSERT_EQ(response->headers.find("Contact")->size(), 2u);
    // Contact entries carry their parsed form straight after parseMessage, with no call to
    // parseHeader.
    EXPECT_TRUE(response->headers.find("Contact")->at(1).parsed.isNameAddrHeader());
    EXPECT_EQ(response->getHeaders("Record-Route").size(), 2u);
    EXPECT_EQ(response->body, "");
    EXPECT_EQ(response->toString(), kResponse);
}

TEST_F(QuietGrammar, RequestFieldsAndLazyHeaders)
{
    const std::string text = crlf("INVITE sip:bob@pbx.example SIP/2.0\n"
                                  "v: SIP/2.0/WSS a.invalid;branch=z9hG4bKfirst\n"
                                  "Via: SIP/2.0/WSS b.invalid;branch=z9hG4bKsecond\n"
                                  "f: <sip:alice@pbx.example>;tag=1\n"
                                  "From: <sip:alice@pbx.example>;tag=2\n"
                                  "t: <sip:bob@pbx.example>\n"
                                  "i: cid-1\n"
                                  "CSeq: 3 INVITE\n"
                                  "Min-Expires: 60\n"
                                  "k: kept\n"
                                  "supported: timer\n"
                                  "X-Folded: one\n"
                                  " two\n"
                                  "l: 4\n"
                                  "\n"
                                  "v=0\n");
    auto message = parseMessage(text, &ua);
    ASSERT_TRUE(message);
    auto *request = dynamic_cast<IncomingRequest *>(message.get());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->ua, &ua);
    EXPECT_EQ(request->method, SipMethod::INVITE);
    ASSERT_TRUE(request->ruri);
    EXPECT_EQ(request->ruri->toString(), "sip:bob@pbx.example");
    // With two Via lines the first supplies the branch and both stay stored. From works the other
    // way round: the later line replaces the earlier one.
    EXPECT_EQ(request->via_branch, "z9hG4bKfirst");
    EXPECT_EQ(request->getHeaders("via").size(), 2u);
    EXPECT_EQ(request->from_tag, "2"); // the last From wins
    EXPECT_EQ(request->getHeaders("From").size(), 1u);
    EXPECT_FALSE(request->to_tag);
    EXPECT_EQ(request->call_id, "cid-1");
    EXPECT_EQ(request->getHeader("K"), "kept");
    EXPECT_TRUE(request->hasHeader("Supported"));
    // Folding is kept in the stored value, including the CRLF and the leading space of the
    // continuation line.
    EXPECT_EQ(request->getHeader("x-folded"), "one\r\n two");
    // The l line declares 4 bytes, but v=0 with its CRLF is 5; the body is kept whole rather than
    // cut to the declared length.
    EXPECT_EQ(request->body, "v=0\r\n");
    EXPECT_TRUE(request->hasHeader("call_id"));

    LogCapture logs;
    const GrammarValue first = request->parseHeader("min-expires");
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(request->parseHeader("Min-Expires"), first);
    // An absent header gives a null value and a debug line, not an exception, and the log shows
    // the name in canonical case.
    EXPECT_TRUE(request->parseHeader("record-route").isNull());
    EXPECT_TRUE(logs.contains(LogLevel::debug, "header \"Record-Route\" not present"));
    EXPECT_TRUE(request->getHeaders("Record-Route").empty());
    EXPECT_FALSE(request->getHeader("Record-Route"));
}

TEST_F(QuietGrammar, RejectedValueIsRemovedThenTheNextOneIsTried)
{
    IncomingResponse message;
    message.addHeader("Max-Forwards", "abc");
    message.addHeader("Max-Forwards", "12");
    LogCapture logs;
    // The failed value abc is dropped from the list while null is returned, so the same call made
    // again reaches 12.
    EXPECT_TRUE(message.parseHeader("max-forwards").isNull());
    EXPECT_TRUE(logs.contains(LogLevel::debug,
                              "error parsing \"Max-Forwards\" header field with value \"abc\""));
    EXPECT_FALSE(message.parseHeader("max-forwards").isNull());
    // Emptying the list leaves the name in the map, a state that is logged differently from a
    // header that was never added.
    message.headers.find("Max-Forwards")->clear();
    EXPECT_TRUE(message.parseHeader("max-forwards").isNull());
    EXPECT_TRUE(logs.contains(LogLevel::debug, "not so many \"Max-Forwards\" headers present"));
    message.addHeader("X-Unknown", "v");
    // A stored header without a grammar rule throws, with the same exception type that SetUp takes
    // as a reason to skip.
    EXPECT_THROW(message.parseHeader("X-Unknown"), std::invalid_argument);
}

TEST(IncomingMessage, ParseSdpOnceWithTheInstalledReader)
{
    int reads = 0;
    setSdpReader([&](const std::string &sdp) {
        ++reads;
        return QVariantMap{{"text", QString::fromStdString(sdp)}};
    });
    IncomingResponse message;
    message.body.reset();
    EXPECT_EQ(message.parseSDP().value("text"), QString());
    // Equal addresses show that parseSDP returns a reference to a stored result; three calls in
    // all lead to one read.
    EXPECT_EQ(&message.parseSDP(), &message.parseSDP());
    EXPECT_EQ(reads, 1);
    // The reader is installed program-wide and captures reads by reference, so it has to be
    // removed before that local goes out of scope.
    setSdpReader(nullptr);
}

TEST_F(QuietGrammar, RejectionsAndTheirLogs)
{
    // Header errors quote the name as it was written in the message, so TO and from keep their
    // case in the expected log.
    const struct
    {
        const char *name;
        std::string text;
        const char *log;
    } cases[] = {
        {"no CRLF", "INVITE sip:a@b SIP/2.0", "parseMessage() | no CRLF found, not a SIP message"},
        {"only CRLF", "\r\n", "parseMessage() | error parsing first line of SIP message: \"\""},
        {"bad first line", crlf("HELLO\n\n"),
         "parseMessage() | error parsing first line of SIP message: \"HELLO\""},
        {"headers not closed", "OPTIONS sip:a@b SIP/2.0\r\nVia: x",
         "parseMessage() | malformed message"},
        {"no empty line", "OPTIONS sip:a@b SIP/2.0\r\nCall-ID: x\r\n",
         "parseMessage() | malformed message"},
        {"To not SIP", crlf("OPTIONS sip:a@b SIP/2.0\nTO: <http://x>\n\n"),
         "parseMessage() |error parsing header \"TO\""},
        {"bad From", crlf("OPTIONS sip:a@b SIP/2.0\nfrom: \"unbalanced <sip:x@y>\n\n"),
         "parseMessage() |error parsing header \"from\""},
        {"bad Via", crlf("OPTIONS sip:a@b SIP/2.0\nVia: garbage\n\n"),
         "parseMessage() |error parsing header \"Via\""},
        {"negative length", crlf("OPTIONS sip:a@b SIP/2.0\nContent-Length: -1\n\n"),
         "parseMessage() |error parsing header \"Content-Length\""},
        {"line without colon", crlf("OPTIONS sip:a@b SIP/2.0\nno colon here\n\n"),
         "parseMessage() |error parsing header \"no colon here\""},
    };
    for (const auto &c : cases) {
        LogCapture logs;
        EXPECT_FALSE(parseMessage(c.text, &ua)) << c.name;
        // Comparing the whole list proves that a rejection logs exactly one error.
        EXPECT_EQ(logs.messages(LogLevel::error), std::vector<std::string>{c.log}) << c.name;
    }
}

TEST_F(QuietGrammar, BodyRules)
{
    const std::string head = "MESSAGE sip:a@b SIP/2.0\r\nCSeq: 1 MESSAGE\r\n";
    // Lengths are counted in bytes, so the two-byte UTF-8 character matches a length of 2. A
    // length of 5 against 10 bytes warns and keeps all 10, a length of 0 drops the text silently,
    // and 12abc leaves the body empty without rejecting the message, unlike -1 in the test above.
    const struct
    {
        std::string headers;
        std::string body;
        std::optional<std::string> expected;
        const char *warning;
    } cases[] = {
        {"", "all of it", "all of it", nullptr},
        {"Content-Length: 0\r\n", "ignored", "", nullptr},
        {"Content-Length: 5\r\n", "0123456789", "0123456789",
         "SipMethod.MESSAGE received with content-length: 5 but actual length is: 10"},
        {"Content-Length: 2\r\n", "\xC3\xA9", "\xC3\xA9", nullptr},
        {"Content-Length: 12abc\r\n", "text", "", nullptr},
    };
    for (const auto &c : cases) {
        LogCapture logs;
        // The head stops short of the blank line so that a case can add its own Content-Length
        // before the headers are closed here.
        auto message = parseMessage(head + c.headers + "\r\n" + c.body, &ua);
        ASSERT_TRUE(message) << c.headers;
        EXPECT_EQ(message->body, c.expected) << c.headers;
        EXPECT_EQ(logs.messages(LogLevel::warning),
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.headers;
    }
}

TEST_F(QuietGrammar, ContactStarStoresNothingAndExtensionMethodIsAbsent)
{
    auto message = parseMessage(crlf("PUBLISH sip:a@b SIP/2.0\nContact: *\n\n"), &ua);
    ASSERT_TRUE(message);
    // The star form is accepted but leaves no entry, so hasHeader cannot tell it from a missing
    // Contact.
    EXPECT_FALSE(message->hasHeader("contact"));
    // PUBLISH yields no SipMethod value, so method has to be checked before it is read; the class
    // still tells that this is a request.
    EXPECT_FALSE(message->method);
    EXPECT_TRUE(dynamic_cast<IncomingRequest *>(message.get()));
}

TEST(MessageHeaderScan, FoldingAndEnds)
{
    using namespace talvenet::message_parser;
    // The first header ends at the carriage return at 21, past two folded lines, because the line
    // feed at 22 is followed by B and not by a space or tab. Adding 2 gives the next start, 23,
    // whose end is 27, and 29 is the empty line that closes the headers.
    const std::string data = "A: 1\r\n folded\r\n\tagain\r\nB: 2\r\n\r\nbody";
    EXPECT_EQ(getHeader(data, 0), 21);
    EXPECT_EQ(getHeader(data, 23), 27);
    EXPECT_EQ(getHeader(data, 29), kEndOfHeaders);
    EXPECT_EQ(getHeader("A: 1", 0), kMalformed);
    // A lone carriage return must not pass for the closing empty line.
    EXPECT_EQ(getHeader("\r", 0), kMalformed);
}
