/*
 * Checks HeaderEntries, the list that holds the values of a repeated header, first alone and then
 * inside parsed messages. The first test takes it from empty through three entries and back to
 * empty, twice. The others read messages back from parseMessage() to see that order, lookup and
 * replacement hold, and that a text handed over parses like a copied one.
 */
#include "talvenet/header_entries.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvenet;

namespace {

// Reduces the entries to their raw texts, so one comparison covers both content and order.
std::vector<std::string> raws(const HeaderEntries &entries)
{
    std::vector<std::string> out;
    for (const HeaderEntry &entry : entries)
        out.push_back(entry.raw);
    return out;
}

TEST(HeaderEntries, KeepOrderThroughGrowthAndRemoval)
{
    HeaderEntries entries;
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(entries.begin(), entries.end());
    entries.push_back({"a", GrammarValue()});
    entries.push_back({"b", GrammarValue(1)});
    entries.push_back({"c", GrammarValue()});
    EXPECT_EQ(raws(entries), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(entries.at(1).parsed, GrammarValue(1));
    // Index 3 is the first one past three entries; at() throws there instead of reading beyond the
    // end.
    EXPECT_THROW(entries.at(3), std::out_of_range);

    // Takes out the middle entry, so the one after it has to close the gap. begin() is asked for
    // again before each erase, since an erase may invalidate earlier iterators.
    entries.erase(entries.begin() + 1);
    EXPECT_EQ(raws(entries), (std::vector<std::string>{"a", "c"}));
    entries.erase(entries.begin());
    entries.erase(entries.begin());
    EXPECT_TRUE(entries.empty());
    // A list that was emptied must take new entries like a fresh one.
    entries.push_back({"d", GrammarValue()});
    EXPECT_EQ(raws(entries), std::vector<std::string>{"d"});
    entries.erase(entries.begin());
    EXPECT_TRUE(entries.empty());
}

TEST(HeaderEntries, RepeatedHeadersOfAMessageStayInOrder)
{
    // The Via and X-A lines alternate, so values must be collected by name while keeping their
    // order.
    const std::string text =
        "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/WSS a.invalid;branch=z9hG4bK1\r\n"
        "X-A: 1\r\nVia: SIP/2.0/WSS b.invalid;branch=z9hG4bK2\r\nX-A: 2\r\n"
        "Via: SIP/2.0/WSS c.invalid;branch=z9hG4bK3\r\n\r\n";
    auto message = parseMessage(text, nullptr);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getHeaders("Via"),
              (std::vector<std::string>{"SIP/2.0/WSS a.invalid;branch=z9hG4bK1",
                                        "SIP/2.0/WSS b.invalid;branch=z9hG4bK2",
                                        "SIP/2.0/WSS c.invalid;branch=z9hG4bK3"}));
    EXPECT_EQ(message->getHeaders("x-a"), (std::vector<std::string>{"1", "2"}));
    // Only the first Via is read at once; the others on demand.
    EXPECT_TRUE(message->headers.find("Via")->at(0).parsed.isParsedData());
    EXPECT_TRUE(message->headers.find("Via")->at(1).parsed.isNull());
    // Replaces both earlier values, 1 and 2, with one. The name is matched without regard to case,
    // here and in the lookups.
    message->setHeader("x-a", "3");
    EXPECT_EQ(message->getHeaders("X-A"), std::vector<std::string>{"3"});
}

// A text handed over becomes the message's own; short texts live inside the string object, so
// the parser must read the moved text, not the one it came from.
TEST(HandedOverText, ParsesLikeACopiedText)
{
    // The first text has only 14 characters, short enough for common string implementations to
    // keep inside the object, so its bytes change address on a move. The longer ones usually keep
    // theirs.
    const std::vector<std::string> texts = {
        "SIP/2.0 200 \r\n",
        "SIP/2.0 200 OK\r\nVia: SIP/2.0/WSS h;branch=b\r\nCall-ID: c\r\n\r\nbody",
        "INVITE sip:a@b SIP/2.0\r\nCSeq: 1 INVITE\r\nContent-Length: 4\r\n\r\nv=0\n",
    };
    for (const std::string &text : texts) {
        auto copied = parseMessage(text, nullptr);
        // The temporary selects the path that takes the text over; the named constant above has to
        // be copied.
        auto handed = parseMessage(std::string(text), nullptr);
        // Both ways may refuse a text, but they must agree on it. A refused text has nothing
        // further to compare.
        ASSERT_EQ(bool(copied), bool(handed)) << text;
        if (!copied)
            continue;
        EXPECT_EQ(handed->toString(), text);
        EXPECT_EQ(handed->body, copied->body);
        EXPECT_EQ(handed->call_id, copied->call_id);
        EXPECT_EQ(handed->cseq, copied->cseq);
        EXPECT_EQ(handed->status_code, copied->status_code);
    }
}

} // namespace
