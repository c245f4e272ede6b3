// The shapes of PBX and trunk traffic beyond the everyday ones (phone-number users, IPv6 hosts,
// escaped users, maddr and method parameters, URI headers, non-ASCII display names, bare
// addresses and "Contact: *"): the direct readers serve them with exactly the engine's values,
// and the values are the ones the text means.
#include "sip_grammar/grammar_test_util.h"
#include "support/talvenet/grammar_result_diff.h"

#include "talvenet/grammar/fast/fast_paths.h"
#include "talvenet/incoming_message.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace talvenet::testing {
namespace {

struct Shape
{
    const char *rule;
    std::string text;
    // What the value must say, checked on the value Grammar::parse gives.
    std::function<void(const GrammarValue &)> expect;
};

const URI &uriOf(const GrammarValue &value)
{
    if (value.isUri())
        return *value.uri();
    if (value.isNameAddrHeader())
        return value.nameAddrHeader()->uri();
    return *value.parsedData()->uri;
}

const NameAddrHeader &firstAddress(const GrammarValue &value)
{
    return *value.list().at(0).map().find("parsed")->nameAddrHeader();
}

std::vector<Shape> shapes()
{
    return {
        // Phone numbers: user=phone in the Request-URI, To and From.
        {"Request_Response", "INVITE sip:+48221234567@pbx.example.com;user=phone SIP/2.0",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).user(), "+48221234567");
             EXPECT_EQ(uriOf(v).getParam("user"), "phone");
         }},
        {"To", "<sip:+48221234567@pbx.example.com;user=phone>",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).getParam("user"), "phone"); }},
        {"From", "\"+48601234567\" <sip:+48601234567@trunk.example.net;user=phone>;tag=8f3c",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).getParam("user"), "phone");
             EXPECT_EQ(v.nameAddrHeader()->getParam("tag"), "8f3c");
         }},
        {"SIP_URI", "sip:2001@pbx.example.com;user=IP",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).getParam("user"), "ip"); }},
        // IPv6 hosts in URIs and Via.
        {"Request_Response", "INVITE sip:2002@[2001:db8:10::1]:5060 SIP/2.0",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).host(), "[2001:db8:10::1]");
             EXPECT_EQ(uriOf(v).port(), 5060);
         }},
        {"Contact", "<sip:2001@[2001:DB8::40]:5060;transport=udp>",
         [](const GrammarValue &v) { EXPECT_EQ(firstAddress(v).uri().host(), "[2001:db8::40]"); }},
        {"SIP_URI", "sip:[::ffff:192.0.2.1]",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).host(), "[::ffff:192.0.2.1]"); }},
        {"Via", "SIP/2.0/UDP [2001:db8:10::40]:5060;branch=z9hG4bK74bf",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.parsedData()->host, "[2001:db8:10::40]");
             EXPECT_EQ(v.parsedData()->host_type, "IPv6");
             EXPECT_EQ(v.parsedData()->port, 5060);
             EXPECT_EQ(v.parsedData()->branch, "z9hG4bK74bf");
         }},
        // A received address replaces the sent-by host in the record, as the grammar does.
        {"Via", "SIP/2.0/UDP [2001:db8:10::40];received=2001:db8:10::41;rport=5060;branch=z9a",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.parsedData()->host, "2001:db8:10::41");
             EXPECT_EQ(v.parsedData()->host_type, "IPv6");
         }},
        // Escaped users become the bytes they stand for.
        {"Request_Response", "INVITE sip:%2B48221234567@pbx.example.com SIP/2.0",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).user(), "+48221234567"); }},
        {"From", "<sip:%C5%BCaba%20x@trunk.example.net>;tag=c81d",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).user(), "\xC5\xBC"
                                        "aba x");
         }},
        // maddr, method and ttl parameters.
        {"Contact", "<sip:2002@192.0.2.40:5060;maddr=Relay.Example.COM;transport=tcp>",
         [](const GrammarValue &v) {
             EXPECT_EQ(firstAddress(v).uri().getParam("maddr"), "relay.example.com");
             EXPECT_EQ(firstAddress(v).uri().host(), "192.0.2.40");
         }},
        {"Refer_To", "<sip:2003@pbx.example.com;method=INVITE>",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).getParam("method"), "INVITE"); }},
        {"SIP_URI", "sip:pbx.example.com;ttl=016;maddr=[2001:db8::1];method=PUBLISH",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).getParam("ttl"), "16");
             EXPECT_EQ(uriOf(v).getParam("maddr"), "[2001:db8::1]");
             EXPECT_EQ(uriOf(v).getParam("method"), "PUBLISH");
         }},
        {"Via", "SIP/2.0/UDP 192.0.2.40:5060;maddr=239.255.255.1;ttl=16;branch=z9hG4bK3e",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.parsedData()->host, "239.255.255.1");
             EXPECT_EQ(v.parsedData()->branch, "z9hG4bK3e");
         }},
        // URI headers: names canonical, values as written.
        {"Refer_To",
         "<sip:2003@pbx.example.com?Replaces=425928%40bob.example.org%3Bto-tag%3D7743%3Bfrom-tag"
         "%3D6472>",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).getHeader("Replaces"),
                       std::vector<std::string>{
                           "425928%40bob.example.org%3Bto-tag%3D7743%3Bfrom-tag%3D6472"});
         }},
        {"Contact", "<sip:2006@pbx.example.com?subject=Project%20X&priority=urgent&subject=2>",
         [](const GrammarValue &v) {
             const URI &uri = firstAddress(v).uri();
             EXPECT_EQ(uri.getHeader("Subject"), (std::vector<std::string>{"Project%20X", "2"}));
             EXPECT_EQ(uri.getHeader("Priority"), std::vector<std::string>{"urgent"});
         }},
        // Non-ASCII display names.
        {"From", "\"Zofia \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\" <sip:2004@pbx.example.com>;tag=pz31",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.nameAddrHeader()->display_name(),
                       "Zofia \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87");
         }},
        {"To", "\"\xC5\x81ukasz \\\"W\xC3\xB3jt\\\"\" <sip:2002@pbx.example.com>",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.nameAddrHeader()->display_name(), "\xC5\x81ukasz \"W\xC3\xB3jt\"");
         }},
        // Bare addresses: the parameters after the URI belong to the header.
        {"From", "sip:2001@pbx.example.com;tag=49583",
         [](const GrammarValue &v) {
             EXPECT_EQ(uriOf(v).user(), "2001");
             EXPECT_FALSE(v.nameAddrHeader()->display_name());
             EXPECT_EQ(v.nameAddrHeader()->getParam("tag"), "49583");
         }},
        {"To", "sip:+48221234567@pbx.example.com;user=phone",
         [](const GrammarValue &v) {
             EXPECT_FALSE(uriOf(v).hasParam("user"));
             EXPECT_EQ(v.nameAddrHeader()->getParam("user"), "phone");
         }},
        {"Contact", "sips:2001@192.0.2.40:5061;expires=600, <sip:2001@192.0.2.41>",
         [](const GrammarValue &v) {
             EXPECT_EQ(v.list().size(), 2u);
             EXPECT_EQ(firstAddress(v).uri().scheme(), "sips");
             EXPECT_EQ(firstAddress(v).getParam("expires"), "600");
         }},
        {"Refer_To", "sip:2003@pbx.example.com",
         [](const GrammarValue &v) { EXPECT_EQ(uriOf(v).user(), "2003"); }},
        // "Contact: *" has no address.
        {"Contact", "*", [](const GrammarValue &v) { EXPECT_TRUE(v.list().empty()); }},
    };
}

TEST(MessageShapes, FastReadersServeEachShapeWithTheEnginesValue)
{
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(std::string(shape.rule) + " " + shape.text);
        const std::optional<GrammarValue> fast = fast::parse(shape.text, shape.rule);
        ASSERT_TRUE(fast) << "the fast reader gave up";
        const Outcome slow = run(shape.text, shape.rule);
        ASSERT_TRUE(slow.success);
        EXPECT_EQ(grammarResultDifference(*fast, slow.value), "");
        shape.expect(Grammar::parse(shape.text, shape.rule));
    }
}

// Near misses of the same shapes: the fast reader gives up (the engine then decides) or agrees.
TEST(MessageShapes, NearMissesAreLeftToTheEngineOrAgree)
{
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"SIP_URI", "sip:a@b;user=phonex"},
        {"SIP_URI", "sip:a@b;user=ipv4"},
        {"SIP_URI", "sip:a@b;User=Phone"},
        {"SIP_URI", "sip:a@b;user="},
        {"SIP_URI", "sip:a@b;method=INVITEX"},
        {"SIP_URI", "sip:a@b;Method=x"},
        {"SIP_URI", "sip:a@b;maddr=1.2.3.256"},
        {"SIP_URI", "sip:a@b;maddr=1foo"},
        {"SIP_URI", "sip:a@b;ttl=1234"},
        {"SIP_URI", "sip:a@b;ttl=x"},
        {"SIP_URI", "sip:a%zz@b"},
        {"SIP_URI", "sip:a%C0%80@b"},
        {"SIP_URI", "sip:a%FF@b"},
        {"SIP_URI", "sip:a:p%41ss@b"},
        {"SIP_URI", "sip:host:5060%41"},
        {"SIP_URI", "sip:a@b?"},
        {"SIP_URI", "sip:a@b?x"},
        {"SIP_URI", "sip:a@b?x=1&"},
        {"SIP_URI", "sip:a@b?x=&y=%4"},
        {"SIP_URI", "sip:[::]"},
        {"SIP_URI", "sip:[1:2:3:4:5:6:7:8]"},
        {"SIP_URI", "sip:[1::2:3:4:5:6:7]"},
        {"SIP_URI", "sip:[1:2:3:4:5:6:7::]"},
        {"SIP_URI", "sip:[12345::1]"},
        {"SIP_URI", "sip:[::1.2.3.4]"},
        {"SIP_URI", "sip:[1::2"},
        {"Via", "SIP/2.0/UDP [::1"},
        {"Via", "SIP/2.0/UDP [::1]:5060;received=::ffff:10.0.0.1"},
        {"Via", "SIP/2.0/UDP h;received=[::1]"},
        {"Via", "SIP/2.0/UDP h;maddr=\"x\""},
        {"Via", "SIP/2.0/UDP h;maddr=a.b:1"},
        {"Via", "SIP/2.0/UDP h;ttl=1234"},
        {"Via", "SIP/2.0/UDP h;TTL=1;MADDR=A.B"},
        {"From", "\"Zofia \xC0\x80\" <sip:a@b>"},
        {"From", "\"Zofia \xED\xA0\x80\" <sip:a@b>"},
        {"From", "\"\xC5\" <sip:a@b>"},
        {"From", "\"a\\\xC5\xBB\" <sip:a@b>"},
        {"From", "sip:a@b <sip:c@d>"},
        {"From", "sip <sip:c@d>"},
        {"From", "sips <sip:c@d>"},
        {"From", "sam <sip:c@d>"},
        {"From", "sip:a@b?x=1"},
        {"From", "sip:a:pw@b;tag=1"},
        {"From", "SIP:a@b;tag=1"},
        {"Contact", "* "},
        {"Contact", "*, <sip:a@b>"},
        {"Contact", "<sip:a@b>, *"},
        {"Contact", "sip:a@b;q=0.5"},
        {"Record_Route", "*"},
    };
    for (const auto &[rule, text] : cases) {
        const std::optional<GrammarValue> fast = fast::parse(text, rule);
        if (!fast)
            continue;
        const Outcome slow = run(text, rule);
        EXPECT_TRUE(slow.success) << rule << " " << text;
        EXPECT_EQ(grammarResultDifference(*fast, slow.value), "") << rule << " " << text;
    }
}

// Whole messages of each shape (the bench's set) through the stack's message parser, every header
// with a rule parsed.
TEST(MessageShapes, ShapeMessagesParseWithEveryHeader)
{
    const std::filesystem::path folder =
        std::filesystem::path(HALVESTRA_SOURCE_DIR) / "fuzz" / "corpus" / "sip_message";
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("shape-"))
            continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::shared_ptr<IncomingMessage> message = parseMessage(text, nullptr);
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->from && message->to && message->call_id && message->cseq);
        EXPECT_TRUE(message->via_branch);
        for (const char *name : {"Via", "Contact", "Record-Route", "Refer-To", "Expires"}) {
            if (message->hasHeader(name)) {
                EXPECT_FALSE(message->parseHeader(name).isNull()) << name;
            }
        }
        if (const auto *request = dynamic_cast<const IncomingRequest *>(message.get())) {
            EXPECT_TRUE(request->ruri);
        }
    }
    EXPECT_EQ(seen, 9);
}

} // namespace
} // namespace talvenet::testing
