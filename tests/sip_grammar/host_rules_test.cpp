#include "sip_grammar/grammar_test_util.h"

#include "talvenet/grammar/compiled_grammar.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

struct HostCase
{
    std::string rule;
    std::string text;
    std::string host; // empty: no match
    std::string type;
    int end;
};

TEST(HostRule, HostTextTypeAndEnd)
{
    const std::vector<HostCase> cases = {
        HostCase{"host", "alpha.beta", "alpha.beta", "domain", 10},
        HostCase{"host", "Alpha.BETA", "alpha.beta", "domain", 10},
        HostCase{"host", "alpha.beta.", "alpha.beta.", "domain", 11},
        HostCase{"host", "alpha.beta.:5060", "alpha.beta.", "domain", 11},
        HostCase{"host", "abc_def", "abc_def", "domain", 7},
        HostCase{"host", "ab-.cd-", "ab-.cd-", "domain", 7},
        HostCase{"host", "alpha.123.", "alpha", "domain", 5},
        HostCase{"host", "_sip.Alpha.beta", "_sip", "domain", 4},
        HostCase{"host", "a!b", "a", "domain", 1},
        HostCase{"host", "123abc", "123abc", "domain", 6},
        HostCase{"host", "a.1", "a", "domain", 1},
        HostCase{"host", "192.0.2.1", "192.0.2.1", "IPv4", 9},
        HostCase{"host", "10.0.0.example", "10.0.0.example", "domain", 14},
        HostCase{"host", "1.2.3.256", "1.2.3.25", "IPv4", 8},
        HostCase{"host", "1.2.300.4", "1", "domain", 1},
        HostCase{"host", "01.2.3.4", "01", "domain", 2},
        HostCase{"host", "[2001:DB8::1]", "[2001:DB8::1]", "IPv6", 13},
        HostCase{"IPv6address", "2001:DB8::1", "2001:DB8::1", "IPv6", 11},
        HostCase{"host", "[::1]", "[::1]", "IPv6", 5},
        HostCase{"host", "[1::]", "[1::]", "IPv6", 5},
        HostCase{"host", "[::ffff:192.0.2.1]", "[::ffff:192.0.2.1]", "IPv6", 18},
        HostCase{"host", "[64:ff9b::192.0.2.33]", "[64:ff9b::192.0.2.33]", "IPv6", 21},
        HostCase{"host", "[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]", "IPv6", 17},
        HostCase{"host", "[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7::]", "IPv6", 17},
        HostCase{"host", "[2001:db8::10:5070]", "[2001:db8::10:5070]", "IPv6", 19},
        HostCase{"host", "[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:1.2.3.4]", "IPv6", 21},
        HostCase{"IPv6address", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8", "IPv6", 15},
        HostCase{"IPv6address", "1:2:3:4:5:6:7::8", "1:2:3:4:5:6:7::", "IPv6", 15},
        HostCase{"IPv6address", "fe80::1%25en0", "fe80::1", "IPv6", 7},
        HostCase{"IPv4address", "1.2.3.4", "1.2.3.4", "IPv4", 7},
        HostCase{"hostname", "Example.COM", "example.com", "domain", 11},
        HostCase{"host", "[::]", "", "", 0},
        HostCase{"host", "[12345::1]", "", "", 0},
        HostCase{"host", "[fe80::1%25en0]", "", "", 0},
        HostCase{"host", "[2001:db8:::192.0.2.1]", "", "", 0},
        HostCase{"host", "", "", "", 0},
        HostCase{"host", ".a", "", "", 0},
        HostCase{"host", ":", "", "", 0},
        HostCase{"hostname", "192.0.2.1", "", "", 0},
        HostCase{"hostname", "alpha.123.", "", "", 0},
        HostCase{"IPv4address", "1.2.300.4", "", "", 0},
        HostCase{"IPv6address", "::", "", "", 0}};
    auto check = [](const HostCase &c) {
        const Outcome o = run(c.text, c.rule);
        if (c.host.empty()) {
            EXPECT_FALSE(o.success) << c.text;
            return;
        }
        ASSERT_TRUE(o.success) << c.text;
        EXPECT_EQ(o.cursor, c.end) << c.text;
        ASSERT_TRUE(o.value.isMap()) << o.value.debugString();
        // The host result has exactly two entries, type first.
        ASSERT_EQ(o.value.map().size(), 2u);
        EXPECT_EQ(o.value.map().entries()[0].first, "host_type");
        EXPECT_EQ(o.value.map().entries()[0].second, GrammarValue(c.type));
        EXPECT_EQ(o.value.map().entries()[1].first, "host");
        EXPECT_EQ(o.value.map().entries()[1].second, GrammarValue(c.host));
        EXPECT_EQ(o.data->host, c.host);
        EXPECT_EQ(o.data->host_type, c.type);
    };
    for (const HostCase &c : cases) {
        SCOPED_TRACE(c.text);
        check(c);
    }
}

TEST(HostRules, InnerRuleValues)
{
    EXPECT_EQ(run("00", "dec_octet").value, GrammarValue("0"));
    EXPECT_EQ(run("255", "dec_octet").value,
              GrammarValue(GrammarList{GrammarValue("25"), GrammarValue("5")}));
    EXPECT_EQ(run("199", "dec_octet").value,
              GrammarValue(GrammarList{GrammarValue("1"), GrammarValue("9"), GrammarValue("9")}));
    EXPECT_EQ(run("256", "dec_octet").cursor, 2);
    EXPECT_EQ(run("300", "dec_octet").cursor, 2);
    const Outcome h = run("abcde", "h16");
    EXPECT_EQ(h.cursor, 4);
    EXPECT_EQ(run("aB", "h16").value, GrammarValue(GrammarList{GrammarValue("a"), GrammarValue("B"),
                                                               GrammarValue(), GrammarValue()}));
    EXPECT_EQ(
        run("ab.c", "domainlabel").value,
        GrammarValue(GrammarList{GrammarValue("a"), GrammarValue(GrammarList{GrammarValue("b")})}));
    EXPECT_FALSE(run("1a", "toplabel").success);
    EXPECT_EQ(run("f", "HEXDIG").value, GrammarValue("f"));
    EXPECT_FALSE(run("g", "HEXDIG").success);
}

TEST(HostRules, IPv4TailIsOverwrittenByTheIPv6Action)
{
    const Outcome o = run("[::ffff:192.0.2.1]", "IPv6reference");
    EXPECT_EQ(o.data->host, "[::ffff:192.0.2.1]");
    EXPECT_EQ(o.data->host_type, "IPv6");
}

TEST(HostRules, FailuresReportTheirExpectations)
{
    EXPECT_EQ(run("", "host").message(), "Unexpected end of file");
    EXPECT_EQ(run(".", "host").message(), "Unexpected '.'");
    EXPECT_EQ(run("x", "IPv6reference").message(), "Expected [ but found 'x'");
    EXPECT_EQ(run("x", "IPv6address").message(), "Expected ::, h16 but found 'x'");
    // A hex digit missing inside h16 is reported under h16's name, at the failure position.
    const Outcome o = run("[1:", "IPv6reference");
    EXPECT_EQ(o.message(), "Expected h16 but found end of file");
    EXPECT_EQ(o.position(), 3);
    EXPECT_EQ(run("1", "toplabel").message(), "Expected ALPHA but found '1'");
    const CompiledGrammar &g = CompiledGrammar::sip();
    EXPECT_EQ(g.expectedNames("hostname"), names({"ALPHA"}));
    EXPECT_EQ(g.expectedNames("domainlabel"), names({"alphanum"}));
    EXPECT_EQ(g.expectedNames("hosttoken"),
              names({"!", "%", "'", "*", "+", "-", "_", "`", "alphanum", "~"}));
    for (const char *rule : {"host", "IPv4address", "dec_octet", "ls32", "HEXDIG"})
        EXPECT_EQ(g.expectedNames(rule), names({nullptr})) << rule;
    EXPECT_EQ(g.expectedNames("h16"), names({"h16"}));
}

TEST(HostRules, DispatchOfHostAndDecOctet)
{
    const DispatchTable *host = CompiledGrammar::sip().choiceDispatch("host", 0);
    ASSERT_NE(host, nullptr);
    auto alts = [](const DispatchTable *t, int byte) {
        const auto &a = t->alternatives[t->stateOf[byte]];
        return std::vector<int>(a.begin(), a.end());
    };
    EXPECT_EQ(alts(host, '7'), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(alts(host, 'q'), (std::vector<int>{0, 3}));
    EXPECT_EQ(alts(host, '['), (std::vector<int>{2}));
    EXPECT_EQ(alts(host, '~'), (std::vector<int>{3}));
    EXPECT_EQ(alts(host, '.'), (std::vector<int>{}));
    const DispatchTable *dec = CompiledGrammar::sip().choiceDispatch("dec_octet", 0);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(alts(dec, '0'), (std::vector<int>{4}));
    EXPECT_EQ(alts(dec, '1'), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(alts(dec, '2'), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(alts(dec, '5'), (std::vector<int>{3, 4}));
    EXPECT_EQ(alts(dec, 256), (std::vector<int>{}));
    const DispatchTable *v6 = CompiledGrammar::sip().choiceDispatch("IPv6address", 0);
    EXPECT_EQ(alts(v6, 'a'), (std::vector<int>{0, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(alts(v6, ':'), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

} // namespace
} // namespace talvenet::testing
