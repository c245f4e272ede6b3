// Whole header values as they travel in real messages, run through the public entry point.
#include "sip_headers/probe.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"
#include "talvenet/utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using talvenet::Grammar;
using talvenet::GrammarValue;

// Turns a header name into the name of its start rule: Content-Type becomes Content_Type, and CSeq
// stays as it is. Letter case is kept, so the table must spell names as the grammar does. The
// argument is a copy, so the caller's name is unchanged.
std::string ruleFor(std::string name)
{
    for (char &c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

// RFC 3261 section 24.2, message F1 (INVITE Alice -> atlanta.com proxy), header lines only, and
// the digest challenge of section 22.4.
TEST(WholeHeaders, Rfc3261InviteParsesHeaderByHeader)
{
    // The checks after the loop pick entries by position (0, 3, 5, 7, 8 and 10), so new headers
    // belong at the end; one inserted earlier would shift these indexes.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Via", "SIP/2.0/UDP pc33.atlanta.com;branch=z9hG4bKnashds8"},
        {"Max-Forwards", "70"},
        {"To", "Bob <sip:bob@biloxi.com>"},
        {"From", "Alice <sip:alice@atlanta.com>;tag=1928301774"},
        {"Call-ID", "a84b4c76e66710"},
        {"CSeq", "314159 INVITE"},
        {"Contact", "<sip:alice@pc33.atlanta.com>"},
        {"Content-Type", "application/sdp"},
        {"Content-Length", "142"},
        {"WWW-Authenticate",
         "Digest realm=\"atlanta.com\", domain=\"sip:boxesbybob.com\", qop=\"auth\", "
         "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, algorithm=MD5"},
        {"Record-Route", "<sip:server10.biloxi.com;lr>, <sip:bigbox3.site3.atlanta.com;lr>"},
        {"Route", "<sip:ss1.example.com;lr>"},
        {"Require", "100rel"},
        {"Supported", "replaces, timer"},
        {"Session-Expires", "1800;refresher=uac"},
        {"Event", "refer;id=3"},
        {"Subscription-State", "active;expires=3600"},
        {"Reason", "SIP;cause=200;text=\"Call completed elsewhere\""},
        {"Allow-Events", "talk, hold, refer"},
        {"Expires", "7200"},
        {"Min-Expires", "60"},
        {"Content-Disposition", "session;handling=required"},
        {"Content-Encoding", "gzip"},
        {"Subject", "Project X"},
        {"Refer-To", "<sip:carol@chicago.example.com>"},
        {"Replaces", "425928@bobster.example.org;to-tag=7743;from-tag=6472"},
    };
    for (const auto &[name, value] : lines) {
        SCOPED_TRACE(name + ": " + value);
        // A value that does not match throws, so the absence of an exception is the whole check.
        // It is not fatal, and the remaining headers are still tried.
        EXPECT_NO_THROW(Grammar::parse(value, ruleFor(name)));
    }

    const GrammarValue via = Grammar::parse(lines[0].second, "Via");
    // The record holds the bare value, without the "branch=" in front of it.
    EXPECT_EQ(via.parsedData()->branch, "z9hG4bKnashds8");
    const GrammarValue from = Grammar::parse(lines[3].second, "From");
    EXPECT_EQ(from.nameAddrHeader()->getParam("tag"), "1928301774");
    EXPECT_EQ(from.nameAddrHeader()->display_name(), "Alice");
    EXPECT_EQ(from.nameAddrHeader()->uri().toString(), "sip:alice@atlanta.com");
    const GrammarValue cseq = Grammar::parse(lines[5].second, "CSeq");
    EXPECT_EQ(cseq.parsedData()->cseq, 314159);
    EXPECT_EQ(cseq.parsedData()->method_text, "INVITE");
    EXPECT_EQ(Grammar::parse(lines[7].second, "Content_Type").str(), "application/sdp");
    EXPECT_EQ(Grammar::parse(lines[8].second, "Content_Length").toInt(), 142);
    const GrammarValue routes = Grammar::parse(lines[10].second, "Record_Route");
    ASSERT_EQ(routes.list().size(), 2u);
    // The raw text of the second entry starts at its angle bracket: the comma and space between
    // entries belong to neither. Its lr parameter stays, being inside the brackets.
    EXPECT_EQ(routes.list()[1].map().find("raw")->str(), "<sip:bigbox3.site3.atlanta.com;lr>");
}

// A transfer target carrying the dialog to replace as an escaped URI header (RFC 3891 7.1).
TEST(WholeHeaders, ReferToWithEscapedReplaces)
{
    // Inside the brackets %40, %3B and %3D stand for @, ; and =. Written plainly, those semicolons
    // would not read as part of one header value. The x=1 after the closing bracket belongs to the
    // Refer-To header and not to the URI.
    const std::string referTo =
        "<sip:bob@biloxi.example.com?Replaces=12345%40192.168.118.3%3Bto-tag%3D12345%3Bfrom-"
        "tag%3D5FFE-3994>;x=1";
    const GrammarValue value = Grammar::parse(referTo, "Refer_To");
    ASSERT_TRUE(value.isNameAddrHeader());
    const auto &header = *value.nameAddrHeader();
    EXPECT_EQ(header.getParam("x"), "1");
    const auto replaces = header.uri().getHeader("Replaces");
    ASSERT_TRUE(replaces.has_value());
    // A URI may repeat a header name, so getHeader returns a list. Its size is asserted before
    // front() is used.
    ASSERT_EQ(replaces->size(), 1u);

    // Decoding comes before the second parse because the Replaces rule needs real separators to
    // split the call id from the two tags.
    const std::string decoded = talvenet::decodeURIComponent(replaces->front());
    EXPECT_EQ(decoded, "12345@192.168.118.3;to-tag=12345;from-tag=5FFE-3994");
    const GrammarValue parsed = Grammar::parse(decoded, "Replaces");
    const auto &data = *parsed.parsedData();
    EXPECT_EQ(data.call_id, "12345@192.168.118.3");
    EXPECT_EQ(data.to_tag, "12345");
    EXPECT_EQ(data.from_tag, "5FFE-3994");

    // Without angle brackets the URI headers are not part of the address.
    const GrammarValue bare = Grammar::parse(
        "sip:bob@biloxi.example.com?Replaces=12345%40192.168.118.3%3Bto-tag%3D1", "Refer_To");
    ASSERT_TRUE(bare.isNameAddrHeader());
    EXPECT_FALSE(bare.nameAddrHeader()->uri().getHeader("Replaces").has_value());
}

TEST(WholeHeaders, ContactListsWithStarAndSeveralEntries)
{
    const GrammarValue star = Grammar::parse(" * ", "Contact");
    // A star is a successful parse with an empty list, which callers can tell from a failure
    // because that throws.
    ASSERT_TRUE(star.isList());
    EXPECT_TRUE(star.list().empty());

    const GrammarValue list = Grammar::parse(
        "\"Mr. Watson\" <sip:watson@worcester.bell-telephone.com>;q=0.7;expires=3600, "
        "\"Mr. Watson\" <sip:watson@bell-telephone.com>;q=0.1, "
        "<sip:w@10.0.0.1;transport=ws;ob>;+sip.instance=\"<urn:uuid:00000000-0000-1000-8000-"
        "000A95A0E128>\";reg-id=1",
        "Contact");
    ASSERT_TRUE(list.isList());
    ASSERT_EQ(list.list().size(), 3u);
    // The return type is spelled out because plain deduction would drop the reference and copy the
    // header. The reference points into list, which outlives each use here.
    const auto entry = [&](std::size_t i) -> const talvenet::NameAddrHeader & {
        return *list.list()[i].map().find("parsed")->nameAddrHeader();
    };
    const auto raw = [&](std::size_t i) { return list.list()[i].map().find("raw")->str(); };

    EXPECT_EQ(raw(0),
              "\"Mr. Watson\" <sip:watson@worcester.bell-telephone.com>;q=0.7;expires=3600");
    EXPECT_EQ(entry(0).display_name(), "Mr. Watson");
    EXPECT_EQ(entry(0).getParam("q"), "0.7");
    EXPECT_EQ(entry(0).getParam("expires"), "3600");

    EXPECT_EQ(raw(1), "\"Mr. Watson\" <sip:watson@bell-telephone.com>;q=0.1");
    EXPECT_EQ(entry(1).getParam("q"), "0.1");
    EXPECT_FALSE(entry(1).hasParam("expires")); // nothing carried over from the first address

    // No display name means no value at all, not an empty string.
    EXPECT_EQ(entry(2).display_name(), std::nullopt);
    // Parameters inside the angle brackets belong to the URI, those after them to the header:
    // transport and ob are asked of uri(), reg-id of the entry itself.
    EXPECT_EQ(entry(2).uri().getParam("transport"), "ws");
    EXPECT_TRUE(entry(2).uri().hasParam("ob"));
    // A quoted parameter value keeps its quotes, whereas the quoted display name above comes back
    // without them.
    EXPECT_EQ(entry(2).getParam("+sip.instance"),
              "\"<urn:uuid:00000000-0000-1000-8000-000A95A0E128>\"");
    EXPECT_EQ(entry(2).getParam("reg-id"), "1");
}

// Long lists from a peer are read entry by entry, without running out of stack or repeating work.
TEST(WholeHeaders, LongListsAreReadCompletely)
{
    std::string contacts;
    // The inner parentheses build a std::string first, so the separator, a plain character
    // pointer, has a string to be added to.
    for (int i = 0; i < 1000; ++i)
        contacts += (i ? ", " : "") + ("<sip:u" + std::to_string(i) + "@h.example.com>;q=0.5");
    const GrammarValue list = Grammar::parse(contacts, "Contact");
    ASSERT_EQ(list.list().size(), 1000u);
    EXPECT_EQ(list.list()[999].map().find("raw")->str(), "<sip:u999@h.example.com>;q=0.5");

    std::string via;
    for (int i = 0; i < 1000; ++i)
        via += (i ? "," : "") +
               ("SIP/2.0/WSS h" + std::to_string(i) + ".invalid;branch=b" + std::to_string(i));
    // Each Via entry has its own branch and the record keeps one, that of the last entry. Seeing
    // b999 therefore shows that the list was read to its end.
    EXPECT_EQ(Grammar::parse(via, "Via").parsedData()->branch, "b999");

    std::string name;
    for (int i = 0; i < 5000; ++i)
        name += "w ";
    const GrammarValue header = Grammar::parse(name + "<sip:a@b.com>", "Name_Addr_Header");
    ASSERT_TRUE(header.isNameAddrHeader());
    // Each word is two bytes with its space, 10000 in all. The space before the bracket is not
    // part of the name, which leaves 9999.
    EXPECT_EQ(header.nameAddrHeader()->display_name()->size(), 2u * 5000 - 1);
}

// Display names of colleagues are often not ASCII; they are kept as UTF-8 text.
TEST(WholeHeaders, NonAsciiDisplayNames)
{
    // A hex escape takes in every hex digit that follows, so \x81 may stand before u, but a letter
    // from a to f there would need a split literal.
    const GrammarValue from =
        Grammar::parse("\"\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82w\" <sip:l@b.pl>;tag=1", "From");
    ASSERT_TRUE(from.isNameAddrHeader());
    EXPECT_EQ(from.nameAddrHeader()->display_name(), "\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82w");

    // Unquoted, a non-ASCII name is no token: the value is refused, the byte shown as Latin-1.
    const auto refused = talvenet::testing::probe("From", "\xc5\x81ukasz <sip:l@b.pl>");
    EXPECT_FALSE(refused.matched);
    // The first byte, 0xC5, is reported alone as the character U+00C5, whose UTF-8 form is the two
    // bytes 0xC3 0x85 expected here.
    EXPECT_EQ(refused.error, "Expected <, uri_scheme but found '\xc3\x85'");

    // An overlong form passes the byte classes but not the strict decoding of the name: the
    // decoding error reaches the caller instead of a "no match", and nothing is printed.
    std::vector<std::string> lines;
    // Installed after the call to probe, which leaves the sink cleared when it returns.
    Grammar::setOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    // The bytes 0xC0 0x80 spell U+0000 in two bytes where one is enough, and strict UTF-8 decoding
    // refuses such forms.
    EXPECT_THROW(Grammar::parse("\"\xc0\x80\" <sip:a@b.com>", "From"), talvenet::FormatException);
    Grammar::setOutputSink(nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST(WholeHeaders, FailedParsePrintsTwoLinesAndThrows)
{
    std::vector<std::string> lines;
    Grammar::setOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_THROW(Grammar::parse("4711INVITE", "CSeq"), talvenet::FormatException);
    // The sink refers to the local vector, so it is removed before the checks: a failed ASSERT
    // returns at once and would otherwise leave it in place for later tests.
    Grammar::setOutputSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "input => 4711INVITE, rule => CSeq");
    EXPECT_EQ(lines[1], "Format exception: Expected ' ', '\\t' but found 'I'");
}

} // namespace
