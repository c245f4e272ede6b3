/*
 * Runs sanityCheck over parsed SIP requests and responses and checks its verdict, the reply it
 * sends, if there is one, and in some cases the debug line it logs. A case starts from the text of
 * requestText or responseText, usually spoiled by one small edit, and is parsed through a
 * StackFixture whose scripted socket keeps the frames sent. The merge and retransmission cases
 * also need a server transaction already filed in the fixture's bag, so there the order of steps
 * matters. A rejected request may be answered or dropped in silence, while a rejected response is
 * only dropped.
 */
#include "talvenet/sanity_check.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/server_transactions.h"

#include "sip_dialogs/stack_fixture.h"
#include "support/talvenet/log_capture.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Erases the first occurrence only. The line must include its own CRLF, because a leftover empty
// line would end the header section early and hide the headers after it.
std::string without(std::string text, const std::string &line)
{
    const auto at = text.find(line);
    // A line that is not found leaves the text as it was, so a row with a misspelt header would
    // test a well-formed message.
    if (at != std::string::npos)
        text.erase(at, line.size());
    return text;
}

// Changes the first occurrence only and does not recompute Content-Length. The body rows rely on
// that: "abcd" stays four bytes long while the header claims 10 or 2.
std::string replace(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The declared length is a separate argument from the body, so the two can disagree: "10" with
// "abcd" announces six bytes more than follow. Lines in extra land right after the first Via, each
// with its own CRLF.
std::string responseText(const std::string &extra = "", const std::string &contentLength = "0",
                         const std::string &body = "")
{
    return "SIP/2.0 200 OK\r\nVia: SIP/2.0/WSS k3.invalid;branch=z9hG4bK1\r\n" + extra +
           "To: <sip:bob@pbx.example.com>;tag=b\r\nFrom: <sip:alice@pbx.example.com>;tag=a\r\n"
           "Call-ID: abcdeXYZ\r\nCSeq: 1 INVITE\r\nContent-Length: " +
           contentLength + "\r\n\r\n" + body;
}

} // namespace

// Each row is one message that trips (or passes) one check.
TEST(SanityCheck, RequestTable)
{
    const std::string invite = requestText("INVITE", "z9hG4bKs1");
    struct Case
    {
        const char *name;
        std::string text;
        bool passes;
        int replyCode; // 0: nothing sent
    };
    // The fixture's Call-ID prefix is "abcde". "abcde-rest" starts with it and gets 482, "abc" is
    // shorter than the prefix and passes, and the BYE passes despite the prefix because its To tag
    // "t" places it in a dialog.
    const std::vector<Case> cases = {
        {"well-formed", invite, true, 0},
        {"no Call-ID", without(invite, "Call-ID: call-1@client\r\n"), false, 0},
        {"no From", without(invite, "From: \"Bob\" <sip:bob@pbx.example.com>;tag=bobtag\r\n"),
         false, 0},
        {"sips To", replace(invite, "To: <sip:alice", "To: <sips:alice"), false, 416},
        {"own Call-ID prefix", requestText("INVITE", "z9hG4bKs1", "", 1, "abcde-rest"), false, 482},
        {"short Call-ID is no loop", requestText("INVITE", "z9hG4bKs1", "", 1, "abc"), true, 0},
        {"prefix in dialog is no loop", requestText("BYE", "z9hG4bKs1", "t", 2, "abcde-rest"), true,
         0},
        {"body shorter than Content-Length",
         replace(requestText("MESSAGE", "z9hG4bKs1", "", 1, "c", "", "abcd"), "Content-Length: 4",
                 "Content-Length: 10"),
         false, 400},
        {"body longer than Content-Length",
         replace(requestText("MESSAGE", "z9hG4bKs1", "", 1, "c", "", "abcd"), "Content-Length: 4",
                 "Content-Length: 2"),
         true, 0},
        {"no Via branch", replace(invite, ";branch=z9hG4bKs1", ""), false, 400},
    };
    for (const Case &c : cases) {
        // A new fixture per row gives an empty bag and an empty list of sent frames. Rows can then
        // share the branch z9hG4bKs1 without looking like retransmissions of one another, and the
        // counts below can be absolute.
        StackFixture f;
        LogCapture logs;
        auto message = f.message(c.text);
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(sanityCheck(*message, f.ua, f.ua.bag, f.transport.get()), c.passes) << c.name;
        if (c.replyCode == 0) {
            EXPECT_EQ(f.sentCount(), 0u) << c.name;
        } else {
            ASSERT_EQ(f.sentCount(), 1u) << c.name;
            // The space after the code closes the number, so the comparison covers the whole
            // status code and leaves the reason phrase open.
            EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 " + std::to_string(c.replyCode) + " "))
                << c.name;
        }
    }
}

TEST(SanityCheck, MissingHeaderIsLoggedAndNotAnswered)
{
    StackFixture f;
    LogCapture logs;
    auto message =
        f.message(without(requestText("INVITE", "z9hG4bKs1"), "Call-ID: call-1@client\r\n"));
    EXPECT_FALSE(sanityCheck(*message, f.ua, f.ua.bag, f.transport.get()));
    // The header is logged as call_id, the parser's field name, not as Call-ID.
    EXPECT_TRUE(logs.contains(LogLevel::debug,
                              "missing mandatory header field : call_id, dropping the response"));
    EXPECT_EQ(f.sentCount(), 0u);
}

TEST(SanityCheck, UnsupportedSchemeReplyIsExact)
{
    StackFixture f;
    auto message =
        f.message(replace(requestText("INVITE", "z9hG4bKs1"), "To: <sip:alice", "To: <sips:alice"));
    EXPECT_FALSE(sanityCheck(*message, f.ua, f.ua.bag, f.transport.get()));
    const std::string text = f.lastSent();
    // The To tag is generated, so the reply is compared in two parts: up to ";tag=" here, and from
    // the CRLF behind the tag below. Both Via lines must come back in the order received.
    EXPECT_TRUE(text.starts_with("SIP/2.0 416 Unsupported URI Scheme\r\n"
                                 "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKs1\r\n"
                                 "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKfar\r\n"
                                 "To: <sips:alice@pbx.example.com>;tag="));
    EXPECT_TRUE(text.ends_with("\r\nFrom: \"Bob\" <sip:bob@pbx.example.com>;tag=bobtag\r\n"
                               "Call-ID: call-1@client\r\nCSeq: 1 INVITE\r\n\r\n"));
    EXPECT_EQ(text.find("Content-Length"), std::string::npos);
}

TEST(SanityCheck, MergedAndRetransmittedRequests)
{
    // One fixture serves the whole test, since the later requests are judged against the
    // transaction that the first INVITE leaves in the bag.
    StackFixture f;
    auto first = f.request(requestText("INVITE", "z9hG4bKm1"));
    auto tx = InviteServerTransaction::create(&f.ua, f.transport.get(), first);
    reply(*first, 180);
    // Creating the transaction has already sent a 100 and the 180 followed, so later checks count
    // from this value and not from zero.
    const std::size_t before = f.sentCount();

    // Same branch: a retransmission, dropped without re-sending the 180.
    auto again = f.message(requestText("INVITE", "z9hG4bKm1"));
    EXPECT_FALSE(sanityCheck(*again, f.ua, f.ua.bag, f.transport.get()));
    EXPECT_EQ(f.sentCount(), before);

    // New branch, same From tag, Call-ID and CSeq: a merged request.
    auto merged = f.message(requestText("INVITE", "z9hG4bKm2"));
    EXPECT_FALSE(sanityCheck(*merged, f.ua, f.ua.bag, f.transport.get()));
    ASSERT_EQ(f.sentCount(), before + 1);
    EXPECT_TRUE(f.lastSent().starts_with("SIP/2.0 482 Loop Detected\r\n"));

    // Another CSeq is a new request; a non-INVITE is looked up among its own class.
    auto next = f.message(requestText("INVITE", "z9hG4bKm3", "", 2));
    EXPECT_TRUE(sanityCheck(*next, f.ua, f.ua.bag, f.transport.get()));
    auto options = f.message(requestText("OPTIONS", "z9hG4bKm1"));
    EXPECT_TRUE(sanityCheck(*options, f.ua, f.ua.bag, f.transport.get()));
    // With a To tag the merge check does not apply.
    auto inDialog = f.message(requestText("INVITE", "z9hG4bKm1", "tag"));
    EXPECT_TRUE(sanityCheck(*inDialog, f.ua, f.ua.bag, f.transport.get()));
}

TEST(SanityCheck, Responses)
{
    struct Case
    {
        const char *name;
        std::string text;
        bool passes;
        // Text expected at debug level; nullptr skips the log check.
        const char *log;
    };
    // The Call-ID in responseText is "abcdeXYZ", so each row carries the user agent's own prefix
    // and would fail if the loop check for requests were applied to responses.
    const std::vector<Case> cases = {
        {"one Via", responseText(), true, nullptr},
        {"two Vias", responseText("Via: SIP/2.0/UDP other;branch=z9hG4bK2\r\n"), false,
         "more than one Via header field present in the response, dropping the response"},
        {"short body", responseText("", "10", "abcd"), false,
         "message body length is lower than the value in Content-Length header field, "
         "dropping the response"},
        {"no CSeq", without(responseText(), "CSeq: 1 INVITE\r\n"), false,
         "missing mandatory header field : cseq, dropping the response"},
        // The own Call-ID prefix is a loop check for requests only.
        {"own prefix", responseText(), true, nullptr},
    };
    for (const Case &c : cases) {
        StackFixture f;
        LogCapture logs;
        auto message = f.message(c.text);
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(sanityCheck(*message, f.ua, f.ua.bag, f.transport.get()), c.passes) << c.name;
        if (c.log) {
            EXPECT_TRUE(logs.contains(LogLevel::debug, c.log)) << c.name;
        }
        EXPECT_EQ(f.sentCount(), 0u) << c.name; // a response never causes a reply
    }
}
