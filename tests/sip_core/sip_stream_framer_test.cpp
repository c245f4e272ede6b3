/*
 * Checks that SIP messages are cut correctly out of a TCP-like byte stream, where reads may end
 * anywhere. Bytes go in through feed(), which returns the messages completed by that call plus an
 * optional error, while pending() gives the bytes held back for an unfinished message. The framer
 * keeps state between calls, so a test uses one instance per stream. After an error that state is
 * final and later input yields no messages.
 */
#include "talvenet/transports/sip_stream_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvenet;

namespace {

// The 15-byte body starts with two CR LFs and holds another blank line (4 + 4 + 4 + 3), so the
// framer must count Content-Length bytes. Searching for a blank line, or skipping CR LFs as
// keep-alives here, would cut the message wrongly.
const std::string kInvite = "INVITE sip:bob@example.com SIP/2.0\r\n"
                            "Via: SIP/2.0/TCP host.invalid;branch=z9hG4bK1\r\n"
                            "Content-Type: text/plain\r\n"
                            "Content-Length: 15\r\n"
                            "\r\n"
                            "\r\n\r\nbody\r\n\r\nend";
// Compact name, folded value, a UTF-8 body counted in bytes.
const std::string kResponse = "SIP/2.0 200 OK\r\n"
                              "CSeq: 1 INVITE\r\n"
                              "l:\r\n 6\r\n"
                              "\r\n"
                              "z\xC3\xB3\xC5\x82w";
// Mixed case, blanks around the colon and a trailing blank must still read as length 0, and the
// message must come out with its bytes unchanged.
const std::string kEmpty = "SIP/2.0 100 Trying\r\ncontent-LENGTH :  0 \r\n\r\n";

std::vector<std::string> feedInPieces(const std::string &stream, std::size_t piece)
{
    SipStreamFramer framer;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
        auto result = framer.feed(std::string_view(stream).substr(i, piece));
        EXPECT_FALSE(result.error) << *result.error;
        for (auto &message : result.messages)
            out.push_back(std::move(message));
    }
    // Nothing may be left over. The stream in the test below ends in a lone CR, so half a
    // keep-alive must not count as pending either.
    EXPECT_EQ(framer.pending(), 0u);
    return out;
}

} // namespace

TEST(SipStreamFramer, EveryWayOfCuttingTheStreamGivesTheSameMessages)
{
    // Keep-alives before, between and after the messages (a CR LF cut in two as well).
    const std::string stream =
        "\r\n\r\n" + kInvite + "\r\n" + kResponse + kEmpty + "\r\n\r\n" + kInvite + "\r";
    const std::vector<std::string> expected{kInvite, kResponse, kEmpty, kInvite};
    // Piece sizes run from single bytes to the whole stream in one call, which moves the cuts
    // through start lines, headers, blank lines and bodies.
    for (std::size_t piece = 1; piece <= stream.size(); ++piece)
        ASSERT_EQ(feedInPieces(stream, piece), expected) << "pieces of " << piece;
}

TEST(SipStreamFramer, HoldsAnIncompleteMessageUntilItsBodyArrives)
{
    SipStreamFramer framer;
    // Drops the last three body bytes, "end", so the header section is complete but the body is
    // not.
    const std::string head = kInvite.substr(0, kInvite.size() - 3);
    auto first = framer.feed(head);
    EXPECT_TRUE(first.messages.empty());
    EXPECT_FALSE(first.error);
    EXPECT_EQ(framer.pending(), head.size());
    // The first three bytes finish the held message; the next five, "SIP/2", start another one and
    // stay pending.
    auto second = framer.feed(kInvite.substr(head.size()) + kEmpty.substr(0, 5));
    ASSERT_EQ(second.messages, std::vector<std::string>{kInvite});
    EXPECT_EQ(framer.pending(), 5u);
}

TEST(SipStreamFramer, MalformedOrOversizedInputIsAnErrorAfterTheGoodMessages)
{
    const struct
    {
        const char *name;
        std::string bad;
        const char *error;
    } cases[] = {
        {"no length", "SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n",
         "message without Content-Length on a stream"},
        {"letters", "SIP/2.0 200 OK\r\nContent-Length: 1x\r\n\r\n",
         "invalid Content-Length: \"1x\""},
        {"negative", "SIP/2.0 200 OK\r\nContent-Length: -1\r\n\r\n",
         "invalid Content-Length: \"-1\""},
        {"empty", "SIP/2.0 200 OK\r\nContent-Length:\r\n\r\n", "invalid Content-Length: \"\""},
        {"overflow", "SIP/2.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
         "invalid Content-Length: \"99999999999999999999\""},
        {"conflict", "SIP/2.0 200 OK\r\nContent-Length: 0\r\nl: 3\r\n\r\nabc",
         "conflicting Content-Length values"},
        {"huge body", "SIP/2.0 200 OK\r\nContent-Length: 5000\r\n\r\n",
         "message body of 5000 bytes exceeds the limit of 4056 bytes"},
        {"endless header", "SIP/2.0 200 OK\r\nX: " + std::string(4100, 'a'),
         "header section exceeds the limit of 4096 bytes"},
    };
    for (const auto &c : cases) {
        SipStreamFramer framer(4096);
        // The good message and the bad one arrive in one call, so a single result must carry both
        // the message and the error. The limit applies per message: a 40-byte header leaves 4096 -
        // 40 = 4056 bytes for the body, without counting kEmpty.
        auto result = framer.feed(kEmpty + c.bad);
        EXPECT_EQ(result.messages, std::vector<std::string>{kEmpty}) << c.name;
        ASSERT_TRUE(result.error) << c.name;
        EXPECT_EQ(*result.error, c.error) << c.name;
        EXPECT_TRUE(framer.failed());
        // The stream cannot be re-synchronised: later input is refused with the same error.
        auto later = framer.feed(kEmpty);
        EXPECT_TRUE(later.messages.empty()) << c.name;
        EXPECT_EQ(later.error, result.error) << c.name;
    }
}

TEST(SipStreamFramer, AMessageExactlyAtTheLimitPasses)
{
    const std::string body(4096 - 40, 'b');
    std::string message = "SIP/2.0 200 OK\r\nContent-Length: " + std::to_string(body.size());
    // "Content-Length: 4056" brings the text to 36 bytes, so the padding is 4096 - 4056 - 36 - 4 =
    // 0 blanks. It keeps the total right should the header get shorter; the subtraction is
    // unsigned and must not go below zero.
    message += std::string(4096 - body.size() - message.size() - 4, ' ') + "\r\n\r\n" + body;
    ASSERT_EQ(message.size(), 4096u);
    SipStreamFramer framer(4096);
    auto result = framer.feed(message);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.messages, std::vector<std::string>{message});
}
