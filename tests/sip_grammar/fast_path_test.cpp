// The direct readers of the busiest start rules must give exactly what the grammar engine gives,
// and must actually serve the everyday shapes of PBX traffic.
#include "sip_grammar/grammar_test_util.h"
#include "support/talvenet/grammar_result_diff.h"

#include "talvenet/grammar/fast/fast_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace talvenet::testing {
namespace {

// One input and the start rule to read it with. The rule is a borrowed pointer: the tables use
// string literals, while the seed test points into a local string, so a Case must not be kept
// longer than that string.
struct Case
{
    const char *rule;
    std::string text;
};

// The fast reader's value, the engine's value for the same text, and where they differ.
std::string disagreement(const Case &c, bool &served)
{
    // An empty optional means the fast reader declined the text, which is allowed; the caller
    // learns of it through served.
    const std::optional<GrammarValue> fast = fast::parse(c.text, c.rule);
    served = fast.has_value();
    // A declined text gives the same empty string as full agreement, so a caller that needs proof
    // that the fast reader ran must check served as well.
    if (!fast)
        return {};
    // The engine runs after the fast reader has committed to a value. A value for a text the
    // engine rejects is therefore a disagreement, while a text the engine accepts and the fast
    // reader declines is not.
    const Outcome slow = run(c.text, c.rule);
    if (!slow.success)
        return "the engine does not match";
    return grammarResultDifference(*fast, slow.value);
}

// Both expectations are needed: equal values show that the fast reader is right, and served shows
// that it did the work instead of leaving it to the engine.
TEST(FastPaths, ServeEverydayShapesWithTheEnginesValues)
{
    // A text belongs in this table only if the fast reader must accept it; one that it may decline
    // goes in the next test's table.
    const std::vector<Case> cases = {
        {"Request_Response", "INVITE sip:2002@pbx.example.com SIP/2.0"},
        {"Request_Response", "NOTIFY sip:r4m8t2qx@k3v9h2q8ab1c.invalid;transport=ws SIP/2.0"},
        {"Request_Response", "REGISTER sip:pbx.example.com SIP/2.0"},
        {"Request_Response", "SIP/2.0 401 Unauthorized"},
        {"Request_Response", "SIP/2.0 200 OK"},
        {"Via", "SIP/2.0/WSS k3v9h2q8ab1c.invalid;branch=z9hG4bK7731508;rport"},
        {"Via", "SIP/2.0/WSS k3v9h2q8ab1c.invalid;branch=z9hG4bK1947220;rport=50814;received="
                "203.0.113.24"},
        {"Via", "SIP/2.0/WSS 198.51.100.10:8089;branch=z9hG4bK62ad7c11;rport"},
        {"Via", "SIP/2.0/TCP a.example.com;branch=z9hG4bK1, SIP/2.0/UDP 10.0.0.1:5060;x=y"},
        {"From", "\"Anna Nowak\" <sip:2001@pbx.example.com>;tag=0l7kq3bbm2"},
        {"From", "<sip:2001@pbx.example.com>;tag=vf1qpu0n4t"},
        {"To", "<sip:2002@pbx.example.com>"},
        {"To", "Anna  Nowak <sip:2001@pbx.example.com>;tag=as5c1f9e2a;foo"},
        {"Contact", "<sip:r4m8t2qx@k3v9h2q8ab1c.invalid;transport=ws;ob>"},
        {"Contact",
         "<sip:r4m8t2qx@k3v9h2q8ab1c.invalid;transport=ws>;+sip.ice;reg-id=1;"
         "+sip.instance=\"<urn:uuid:3f2a6c1e-8b4d-4e7a-9c05-1d2e3f4a5b6c>\";expires=600"},
        {"Contact", "<sip:a@b.example.com> , \"B\" <sip:c@d.example.com>;expires=30"},
        {"Record_Route", "<sip:198.51.100.10:8089;transport=ws;lr;r2=on>"},
        {"Call_ID", "5u8c0rlh3kq1p6c2v9ad"},
        {"Call_ID", "3e1d5c7b2a9f4e6d8c0b1a2f3e4d5c6b@198.51.100.10:8089"},
        {"CSeq", "8211 INVITE"},
        {"CSeq", "7 PUBLISH"},
        {"Content_Length", "823"},
        {"Max_Forwards", "69"},
        {"Expires", "600"},
        {"Content_Type", "application/sdp"},
        {"Content_Type", "message/sipfrag;version=2.0"},
        {"Content_Type", "text/plain;charset=\"UTF-8\""},
        {"Session_Expires", "90;refresher=uac"},
        {"Session_Expires", "1800;refresher=other"},
        {"Supported", "timer,ice,replaces,outbound"},
        {"Supported", "replaces, timer"},
        {"Require", "timer"},
        {"Event", "refer;id=8213"},
        {"Event", "Presence.Winfo"},
        {"Subscription_State", "terminated;reason=noresource"},
        {"Subscription_State", "active;expires=3600;retry-after=5"},
        {"WWW_Authenticate", "Digest realm=\"pbx.example.com\", nonce=\"6d2f0c41\", "
                             "opaque=\"2b0e4f7a91c3\", algorithm=MD5, qop=\"auth\""},
        {"Proxy_Authenticate", "Digest realm=\"x\", qop=\"auth,auth-int\", stale=TRUE, "
                               "Foo=bar, algorithm=\"md5-sess\""},
        {"SIP_URI", "sip:alice@pbx.example.com:5061;transport=tls;lr"},
        {"Name_Addr_Header", "sales <sip:sales@pbx.example.com>;x=1"},
        {"Refer_To", "<sip:2003@pbx.example.com>"},
    };
    for (const Case &c : cases) {
        bool served = false;
        // This has to run before the check of served, because the call is what sets that flag.
        EXPECT_EQ(disagreement(c, served), "") << c.rule << " " << c.text;
        // Without this line a reader that declined everything would pass, since declining also
        // yields the empty string above.
        EXPECT_TRUE(served) << c.rule << " " << c.text;
    }
}

// Texts where the grammar's ordered choices leave traces in the result (a password stored by a
// userinfo that then fails, a received address that replaces the sent-by host, a literal that
// wins inside a longer token) or stop early: the fast reader either gives up or agrees.
TEST(FastPaths, AgreeWithTheEngineWhereTheGrammarIsSubtle)
{
    // Many rows are near misses of shapes served above: "activex" starts with the literal
    // "active", "textual/plain" with "text", and "1 INVITEX" with a complete CSeq value. A reader
    // that stopped at the literal, or took the longer token, where the engine does otherwise would
    // show up here.
    const std::vector<Case> cases = {
        {"Request_Response", "INVITE sip:198.51.100.10:5060 SIP/2.0"},
        {"Request_Response", "OPTIONS sip:host:5060;Transport=TCP SIP/2.0"},
        {"Request_Response", "INVITEX sip:a@b SIP/2.0"},
        {"Request_Response", "INVITE sip:a@b;transport=tcpx SIP/2.0"},
        {"Request_Response", "INVITE sip:a@b;lrx SIP/2.0"},
        {"Request_Response", "INVITE sip:+48123@b;user=phone SIP/2.0"},
        {"Request_Response", "SIP/2.0 2000 OK"},
        {"Request_Response", "SIP/2.0 200 OK%20"},
        {"Request_Response", "INVITE sip:1.example.com SIP/2.0"},
        {"Request_Response", "INVITE sip:a.1b SIP/2.0"},
        {"Request_Response", "INVITE sip:256.1.1.1 SIP/2.0"},
        {"Request_Response", "INVITE sip:a@B.Example.COM.:99999 SIP/2.0"},
        {"Request_Response", "INVITE sip:a@b:123456 SIP/2.0"},
        {"Via", "SIP/2.0/WSS host.example;received=10.0.0.7;branch=z9"},
        {"Via", "SIP/2.0/TCPX host"},
        {"Via", "SIP/2.0/UDP host;branch=\"quoted\""},
        {"Via", "SIP/2.0/UDP host;rport=123456"},
        {"Via", "SIP/2.0/UDP host;ttl=5"},
        {"Via", "SIP/2.0/UDP host;received=host.example"},
        {"Via", "SIP/2.0/UDP 1.2.3.4.example.com"},
        {"Via", "sip / 2.0 / udp  Host.Example : 5060 ; Branch = x"},
        {"From", "sip:a@b;tag=1"},
        {"From", "<sip:a@b>;tag=\"x\""},
        {"From", "<sip:a@b>;tagx=1;tag"},
        {"From", "<sip:a@b>;tag=1 "},
        {"To", "\"A \\\"B\\\"\" <sip:a@b>"},
        {"To", "<sip:a:pw@b>"},
        {"Contact", "*"},
        {"Contact", "<sip:a@b>;q=0.5"},
        {"Contact", "<sip:a@b>;expires=600abc"},
        {"Contact", "<sip:a@b>;Expires=abc"},
        {"Contact", "<sip:a@b>;branch=z9;BRANCH"},
        {"CSeq", "1 INVITEX"},
        {"CSeq", "99999999999999999999 ACK"},
        {"Call_ID", "abc@"},
        {"Call_ID", "abc def"},
        {"Content_Type", "textual/plain"},
        {"Content_Type", "text/plain;charset"},
        {"Session_Expires", "90;refresher=uacx"},
        {"Session_Expires", "90x"},
        {"Supported", ""},
        {"Supported", "a,,b"},
        {"Event", "a..b"},
        {"Subscription_State", "activex"},
        {"Subscription_State", "active;reason=timeoutx"},
        {"Subscription_State", "active;expires=10x"},
        {"Subscription_State", "active;reason=\"x\""},
        {"WWW_Authenticate", "Digest qop=\"auth-intx\""},
        {"WWW_Authenticate", "Digest qop=auth, realm=plain, stale=\"true\""},
        {"WWW_Authenticate", "Digest algorithm=MD5x"},
        {"WWW_Authenticate", "Digest domain=\"sip:a\""},
        {"WWW_Authenticate", "Digestrealm=\"x\""},
        {"SIP_URI", "sip:a@b?subject=x"},
        {"SIP_URI", "sip:a%41@b"},
        {"SIP_URI", "sips:a@[::1]"},
    };
    for (const Case &c : cases) {
        // The signature requires the flag, but it is left unchecked on purpose: declining one of
        // these texts is as good as agreeing on it.
        bool served = false;
        EXPECT_EQ(disagreement(c, served), "") << c.rule << " " << c.text;
    }
}

// Every seed of the differential fuzz target, once per test run.
TEST(FastPaths, AgreeWithTheEngineOnTheFuzzSeeds)
{
    // The path is built from the source directory macro, not the working directory. If the
    // directory does not exist, the iterator below throws and the test fails instead of passing
    // with nothing read.
    const std::filesystem::path seeds =
        std::filesystem::path(HALVESTRA_SOURCE_DIR) / "fuzz" / "corpus" / "grammar_fast_path";
    // The order of this list is part of the seed format, because the first byte of a seed is an
    // index into it. Adding or moving a rule changes which rule existing seeds exercise.
    const auto rules = fast::rulesWithReaders();
    int served = 0;
    for (const auto &entry : std::filesystem::directory_iterator(seeds)) {
        // Binary mode keeps CR LF pairs and other control bytes exactly as stored; they matter to
        // the grammar.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), {});
        // An empty file has no byte to choose a rule with, and substr(1) on an empty string would
        // throw.
        if (data.empty())
            continue;
        // The modulo turns any byte into a valid index: with 20 rules, byte 65 would choose index
        // 5. The cast keeps bytes from 128 up positive, so the choice does not depend on whether
        // char is signed. The named string keeps c_str() valid during the call below.
        const std::string rule(rules[static_cast<unsigned char>(data[0]) % rules.size()]);
        bool taken = false;
        // The text is what follows the selector byte, so a file of one byte tests the empty text.
        EXPECT_EQ(disagreement({rule.c_str(), data.substr(1)}, taken), "")
            << entry.path().filename();
        // The flag adds 0 or 1, counting the seeds the fast reader took.
        served += taken;
    }
    // Declined seeds count as agreement, so this floor keeps the test from passing on an empty
    // directory or a reader that gives up on nearly everything.
    EXPECT_GT(served, 100);
}

TEST(FastPaths, ContactEntriesMatchTheRulesEntries)
{
    // The first entry has one parameter inside the angle brackets and one outside; the second ends
    // in a parameter without a value. The comma separates two entries, so both sides must report
    // two.
    const std::string text = "<sip:a@b.example.com;transport=ws>;expires=60, <sip:c@d>;x";
    const std::optional<HeaderEntries> entries = fast::addressEntries(text, true);
    ASSERT_TRUE(entries);
    const Outcome slow = run(text, "Contact");
    ASSERT_TRUE(slow.success);
    // The sizes must match before the loop uses one index for both lists.
    ASSERT_EQ(entries->size(), slow.value.list().size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const GrammarMap &expected = slow.value.list()[i].map();
        // The engine gives each entry as a map holding its source text and its parsed value. Both
        // are compared, so an entry cut at the wrong place fails even if it parses alike.
        EXPECT_EQ((*entries)[i].raw, expected.find("raw")->str());
        EXPECT_EQ(grammarResultDifference((*entries)[i].parsed, *expected.find("parsed")), "");
    }
    // For "*" the optional is filled but its list is empty, which differs from an empty optional:
    // the text was read and simply holds no addresses.
    const std::optional<HeaderEntries> star = fast::addressEntries("*", true);
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->empty());
    EXPECT_EQ(run("*", "Contact").value.list().size(), 0u);
}

} // namespace
} // namespace talvenet::testing
