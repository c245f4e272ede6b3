/*
 * Checks how SIP URI text becomes a URI object, and what the parser's working record holds after
 * success and after failure. A large table drives URI::parse and compares the parts of the result,
 * then prints and reads most cases again. Further tests run single grammar rules to see where the
 * URI ends up, which fields are cleared, and how malformed escapes are reported. The closing tests
 * pin the expected names and first-byte tables of the URI rules.
 */
#include "sip_grammar/grammar_test_util.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/uri_parser.h"
#include "talvenet/uri.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

using Params = std::vector<std::pair<std::string, std::optional<std::string>>>;
using Headers = std::vector<std::pair<std::string, std::vector<std::string>>>;
// In the tables below this means an absent user or port, or a parameter given without "=value".
const std::nullopt_t none = std::nullopt;

// Flattens the parameters into a vector in iteration order, so comparing with the table checks
// their order as well as names and values.
Params paramsOf(const URI &uri)
{
    Params out;
    for (const auto &[k, v] : uri.params())
        out.emplace_back(k, v);
    return out;
}

// Each name keeps its whole list of values, so a header given twice stays one entry.
Headers headersOf(const URI &uri)
{
    Headers out;
    for (const auto &[k, v] : uri.headers())
        out.emplace_back(k, v);
    return out;
}

struct UriCase
{
    std::string text;
    std::string scheme;
    // Compared after unescaping: "al%69ce" is expected as "alice". A password after ":" does not
    // appear here or in any other expected part.
    std::optional<std::string> user;
    // Expected in lower case, with the brackets of an IPv6 address kept.
    std::string host;
    // A missing port and an empty one differ: "sip:pbx" has none, "sip:pbx:" has 0. At most five
    // digits are read and no upper limit applies, so 99999 is kept and 123456 gives 12345.
    std::optional<int> port;
    // Names are expected in lower case, and a repeated name keeps its first place but takes the
    // last value: "foo=1;FOO=2;bar" gives foo=2, then bar. Unlike the user, values keep their
    // escapes, as "A%41" shows.
    Params params;
    // Names are put into their usual header spelling, so "call-id" becomes "Call-ID", and values
    // stay escaped. An empty value is kept as an empty string, but a header with an empty name is
    // dropped.
    Headers headers;
    // Some URIs print in a form that reads back differently: a capitalised special parameter
    // name prints lower-cased, and a ":" in the user is not escaped when printed.
    bool roundTrip = true;
};

TEST(SipUri, BuildsTheUri)
{
    // Parsing succeeds on the longest prefix the rules accept, and the rest is ignored. In
    // "transport=udpx;lr" the literal udp matches first, the parse stops at "x", and lr is never
    // reached. In the same way "lrx" gives lr, and an unescaped non-ASCII letter in the user
    // leaves "j" to be read as the host.
    const std::vector<UriCase> cases = {
        UriCase{"sip:alice@pbx", "sip", "alice", "pbx", none, {}, {}},
        UriCase{"SIP:alice@PBX", "sip", "alice", "pbx", none, {}, {}},
        UriCase{"sips:alice@pbx", "sips", "alice", "pbx", none, {}, {}},
        UriCase{"sip:+4812345@pbx", "sip", "+4812345", "pbx", none, {}, {}},
        UriCase{"sip:al%69ce@pbx", "sip", "alice", "pbx", none, {}, {}},
        UriCase{"sip:%C5%BCaba@pbx",
                "sip",
                "\xC5\xBC"
                "aba",
                "pbx",
                none,
                {},
                {}},
        UriCase{"sip:alice:secret@pbx", "sip", "alice", "pbx", none, {}, {}},
        UriCase{"sip:pbx", "sip", none, "pbx", none, {}, {}},
        UriCase{"sip:pbx:5060", "sip", none, "pbx", 5060, {}, {}},
        UriCase{"sip:pbx:", "sip", none, "pbx", 0, {}, {}},
        UriCase{"sip:pbx:99999", "sip", none, "pbx", 99999, {}, {}},
        UriCase{"sip:pbx:123456", "sip", none, "pbx", 12345, {}, {}},
        UriCase{"sip:a@h;transport=TCP", "sip", "a", "h", none, {{"transport", "tcp"}}, {}},
        UriCase{"sip:a@h;TRANSPORT=TCP", "sip", "a", "h", none, {{"transport", "tcp"}}, {}},
        UriCase{"sip:a@h;tRANSPORT=udp", "sip", "a", "h", none, {{"transport", "udp"}}, {}},
        UriCase{"sip:a@h;transport", "sip", "a", "h", none, {{"transport", none}}, {}},
        UriCase{"sip:a@h;transport=ws", "sip", "a", "h", none, {{"transport", "ws"}}, {}},
        UriCase{"sip:a@h;user=Phone", "sip", "a", "h", none, {{"user", "phone"}}, {}},
        UriCase{"sip:a@h;USER=Phone", "sip", "a", "h", none, {{"user", "Phone"}}, {}, false},
        UriCase{"sip:a@h;lr", "sip", "a", "h", none, {{"lr", none}}, {}},
        UriCase{"sip:a@h;lr=on", "sip", "a", "h", none, {{"lr", none}}, {}},
        UriCase{"sip:a@h;LR=on", "sip", "a", "h", none, {{"lr", "on"}}, {}, false},
        UriCase{"sip:a@h;ttl=15", "sip", "a", "h", none, {{"ttl", "15"}}, {}},
        UriCase{"sip:a@h;ttl=abc", "sip", "a", "h", none, {{"ttl", "abc"}}, {}},
        UriCase{
            "sip:a@h;maddr=239.255.255.1", "sip", "a", "h", none, {{"maddr", "239.255.255.1"}}, {}},
        UriCase{"sip:a@h;method=REFER", "sip", "a", "h", none, {{"method", "REFER"}}, {}},
        UriCase{
            "sip:a@h;foo=1;FOO=2;bar", "sip", "a", "h", none, {{"foo", "2"}, {"bar", none}}, {}},
        UriCase{"sip:a@h;Foo=A%41", "sip", "a", "h", none, {{"foo", "A%41"}}, {}},
        UriCase{"sip:a@h?subject=hi&Subject=there&call-id=x",
                "sip",
                "a",
                "h",
                none,
                {},
                {{"Subject", {"hi", "there"}}, {"Call-ID", {"x"}}}},
        UriCase{"sip:a@h?x=", "sip", "a", "h", none, {}, {{"X", {""}}}},
        UriCase{"sip:a@h?=x", "sip", "a", "h", none, {}, {}},
        UriCase{"sip:a@h;transport=udpx;lr", "sip", "a", "h", none, {{"transport", "udp"}}, {}},
        UriCase{"sip:a@h;user=phones", "sip", "a", "h", none, {{"user", "phone"}}, {}},
        UriCase{"sip:a@h;lrx", "sip", "a", "h", none, {{"lr", none}}, {}},
        UriCase{"sip:j\xC3\xBCrgen@pbx", "sip", none, "j", none, {}, {}},
        UriCase{"sip:user@[2001:DB8::1]:5070", "sip", "user", "[2001:db8::1]", 5070, {}, {}},
        // RFC 3261 section 19.1.3 examples.
        UriCase{"sip:alice:secretword@atlanta.com;transport=tcp",
                "sip",
                "alice",
                "atlanta.com",
                none,
                {{"transport", "tcp"}},
                {}},
        UriCase{"sips:alice@atlanta.com?subject=project%20x&priority=urgent",
                "sips",
                "alice",
                "atlanta.com",
                none,
                {},
                {{"Subject", {"project%20x"}}, {"Priority", {"urgent"}}}},
        UriCase{"sip:+1-212-555-1212:1234@gateway.com;user=phone",
                "sip",
                "+1-212-555-1212",
                "gateway.com",
                none,
                {{"user", "phone"}},
                {}},
        UriCase{"sip:alice@192.0.2.4", "sip", "alice", "192.0.2.4", none, {}, {}},
        UriCase{"sip:atlanta.com;method=REGISTER?to=alice%40atlanta.com",
                "sip",
                none,
                "atlanta.com",
                none,
                {{"method", "REGISTER"}},
                {{"To", {"alice%40atlanta.com"}}}},
        UriCase{"sip:alice;day=tuesday@atlanta.com",
                "sip",
                "alice;day=tuesday",
                "atlanta.com",
                none,
                {},
                {}},
        // RFC 4475 escapes in the user part.
        UriCase{"sip:sips%3Auser%40example.com@example.net",
                "sip",
                "sips:user@example.com",
                "example.net",
                none,
                {},
                {},
                false},
        UriCase{"sip:user;par=u%40example.net@example.com",
                "sip",
                "user;par=u@example.net",
                "example.com",
                none,
                {},
                {}},
        UriCase{"sip:null-%00-null@example.com",
                "sip",
                std::string("null-\0-null", 11),
                "example.com",
                none,
                {},
                {}}};
    auto check = [](const UriCase &c) {
        CapturedOutput quiet;
        const std::optional<URI> uri = URI::parse(c.text);
        // Must be an ASSERT, because the lines below dereference the optional; it leaves only this
        // lambda call, so later cases still run.
        ASSERT_TRUE(uri) << c.text;
        EXPECT_EQ(uri->scheme(), c.scheme);
        EXPECT_EQ(uri->user(), c.user);
        EXPECT_EQ(uri->host(), c.host);
        EXPECT_EQ(uri->port(), c.port);
        EXPECT_EQ(paramsOf(*uri), c.params);
        EXPECT_EQ(headersOf(*uri), c.headers);
        // For example "USER=Phone" keeps its capital P, but prints with the name in lower case;
        // read again, it takes the special user rule, which lower-cases the value to "phone".
        if (!c.roundTrip)
            return;
        // Printing and reading again gives the same URI.
        const std::optional<URI> again = URI::parse(uri->toString());
        ASSERT_TRUE(again) << uri->toString();
        // Compares the URI objects, not the text, since the printed form may differ from the
        // input, for instance in case or in a dropped password.
        EXPECT_EQ(*again, *uri) << uri->toString();
    };
    for (const UriCase &c : cases) {
        SCOPED_TRACE(c.text);
        check(c);
    }
}

TEST(SipUri, StartRuleGivesTheUriOtherRulesTheirParts)
{
    // As start rule, SIP_URI yields the URI itself as the value of the parse.
    const GrammarValue direct = Grammar::parse("sip:a@h", "SIP_URI");
    ASSERT_TRUE(direct.isUri());
    EXPECT_EQ(direct.uri()->host(), "h");

    const Outcome viaLine = run("INVITE sip:a@h SIP/2.0", "Request_Line");
    ASSERT_TRUE(viaLine.success);
    // Reached through another rule, the URI has to be taken from the data record instead.
    ASSERT_TRUE(viaLine.data->uri);
    EXPECT_EQ(viaLine.data->uri->user(), "a");

    const Outcome noparams = run("sip:a@h:5;lr", "SIP_URI_noparams");
    ASSERT_TRUE(noparams.success);
    EXPECT_TRUE(noparams.value.isList());
    // "sip:a@h:5" is 9 bytes, so ";lr" stays unread and the URI built has no parameters, yet the
    // rule counts as successful.
    EXPECT_EQ(noparams.cursor, 9);
    ASSERT_TRUE(noparams.data->uri);
    EXPECT_EQ(noparams.data->uri->port(), 5);
    EXPECT_TRUE(noparams.data->uri->params().empty());
}

TEST(SipUri, BuildClearsTheWorkingFields)
{
    // The input sets user, password, host, port, a parameter and a header, so each working field
    // has had something to clear.
    const Outcome o = run("sip:a:pw@h:7;lr?x=1", "SIP_URI");
    ASSERT_TRUE(o.success);
    const ParsedData &d = *o.data;
    // Values left here could leak into the next URI built from the same record. The chain is false
    // only if none of these fields holds a value.
    EXPECT_FALSE(d.scheme || d.user || d.host || d.host_type || d.port || d.uri_params);
    EXPECT_TRUE(d.uri_headers.empty());
    EXPECT_EQ(d.password, "pw"); // kept, and never part of the URI
    EXPECT_EQ(d.uri->port(), 7);
}

// Fields are written while rules match and are not undone when an enclosing rule fails, so after a
// failure a filled field does not mean that a URI was read.
TEST(SipUri, FailedAttemptsLeaveTheirFieldsBehind)
{
    // userinfo matched before the URI failed: the user stays in the record.
    const Outcome o = run("sip:bob@", "SIP_URI");
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.data->user, "bob");
    EXPECT_EQ(o.data->scheme, "sip");
    // The URI is created only when the whole rule matches, and here no host follows the "@".
    EXPECT_FALSE(o.data->uri);
}

TEST(SipUri, MethodParameterKeepsTheRequestMethod)
{
    const Outcome o = run("INVITE sip:a@h;method=REFER SIP/2.0", "Request_Response");
    ASSERT_TRUE(o.success);
    // The parameter is read after the request's own method, so REFER would show up here if it were
    // written to the same field.
    EXPECT_EQ(o.data->method_text, "INVITE");
    EXPECT_EQ(o.data->uri->getParam("method"), "REFER");
}

TEST(SipUri, MaddrKeepsTheUriHost)
{
    // A maddr value is itself a host in the SIP grammar, so reading it must not replace the host
    // already found. The parameter after it shows that the URI is still completed normally.
    const Outcome o = run("sip:a@h;maddr=239.255.255.1;x", "SIP_URI");
    ASSERT_TRUE(o.success);
    EXPECT_EQ(o.data->uri->host(), "h");
    EXPECT_EQ(o.data->uri->getParam("maddr"), "239.255.255.1");
}

TEST(SipUri, MalformedUtf8InTheUserEndsTheParse)
{
    CapturedOutput out;
    // The text is plain ASCII and fits the grammar; the fault appears only once the escapes are
    // turned into bytes. C5 needs a continuation byte, which the valid "%C5%BC" in the table above
    // has.
    EXPECT_THROW(Grammar::parse("sip:%C5@pbx", "SIP_URI"), FormatException);
    EXPECT_THROW(Grammar::parse("sip:%C0%80@pbx", "SIP_URI"), FormatException);
    // Checked before the URI::parse call below, because that function reports failures by printing
    // a line, as NotSipUris shows.
    EXPECT_TRUE(out.lines.empty());
    // URI::parse and parseSipUri turn the same kind of error into an empty result, so their
    // callers need no exception handling for it.
    EXPECT_FALSE(URI::parse("sip:%FF@pbx"));
    EXPECT_FALSE(parseSipUri("sip:%ED%A0%80@pbx")); // a UTF-16 surrogate is no character
}

TEST(SipUri, TwoUrisInOneParseDoNotShareHeaders)
{
    // The Request-URI carries a header; a second URI read later in the same parse has none.
    GrammarParser parser;
    parser.parse("sip:a@h?x=1", "SIP_URI");
    ASSERT_TRUE(parser.success);
    // Has to be read before the next parse call, after which data() describes the second URI.
    EXPECT_EQ(parser.data().uri->headers().size(), 1u);
    // Uses the same parser object again, so a header list carried over from the first call would
    // show up here.
    parser.parse("sip:b@h", "SIP_URI");
    ASSERT_TRUE(parser.success);
    EXPECT_TRUE(parser.data().uri->headers().empty());
    EXPECT_EQ(parser.data().uri->user(), "b");
}

TEST(SipUri, NotSipUris)
{
    CapturedOutput out;
    EXPECT_FALSE(URI::parse("tel:+1234"));
    // Looks at the last captured line, so it must directly follow the parse it belongs to; the
    // later failures may add lines of their own.
    EXPECT_EQ(out.lines.back(), "Format exception: Expected uri_scheme but found 't'");
    EXPECT_FALSE(URI::parse(""));
    EXPECT_FALSE(URI::parse("sip:"));
    // An empty user is not allowed before "@", and "@" cannot begin a host either.
    EXPECT_FALSE(URI::parse("sip:@h"));
    // The angle brackets belong to the surrounding header syntax, not to the URI.
    EXPECT_FALSE(URI::parse("<sip:a@h>"));
}

TEST(SipUri, ExpectedNames)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    // A failure at the very start is reported under the scheme rule's own name in each of these
    // rules, not as the literals sip and sips.
    for (const char *rule : {"SIP_URI", "SIP_URI_noparams", "addr_spec", "uri_scheme"})
        EXPECT_EQ(g.expectedNames(rule), names({"uri_scheme"})) << rule;
    EXPECT_EQ(g.expectedNames("uri_scheme_sips"), names({"sips"}));
    EXPECT_EQ(g.expectedNames("uri_scheme_sip"), names({"sip"}));
    EXPECT_EQ(g.expectedNames("userinfo"), names({"'%'", "alphanum", "mark", "user_unreserved"}));
    // One expectation without a name, unlike the empty list checked at the end of this test.
    EXPECT_EQ(g.expectedNames("hostport"), names({nullptr}));
    // The special parameters appear as literals including their "=", next to the character classes
    // with which a general parameter can begin.
    EXPECT_EQ(g.expectedNames("uri_parameter"),
              names({"'%'", "alphanum", "lr", "maddr=", "mark", "method=", "param_unreserved",
                     "transport=", "ttl=", "user="}));
    EXPECT_EQ(g.expectedNames("transport_param"), names({"transport="}));
    // The known transports stand beside the token characters, because an unknown one such as "ws"
    // is accepted too.
    EXPECT_EQ(g.choiceExpectedNames("transport_param", 0),
              names({"!", "%", "'", "*", "+", "-", ".", "_", "`", "alphanum", "sctp", "tcp", "tls",
                     "udp", "~"}));
    EXPECT_EQ(g.choiceExpectedNames("user_param", 0),
              names({"!", "%", "'", "*", "+", "-", ".", "_", "`", "alphanum", "ip", "phone", "~"}));
    for (const char *rule : {"other_param", "pname", "pvalue", "paramchar"})
        EXPECT_EQ(g.expectedNames(rule), names({"'%'", "alphanum", "mark", "param_unreserved"}))
            << rule;
    EXPECT_EQ(g.expectedNames("headers"), names({"?"}));
    EXPECT_EQ(g.expectedNames("header"), names({"'%'", "alphanum", "hnv_unreserved", "mark"}));
    EXPECT_EQ(g.expectedNames("LAQUOT"), names({"<"}));
    EXPECT_EQ(g.expectedNames("RAQUOT"), names({">"}));
    EXPECT_EQ(g.expectedNames("unreserved"), names({"alphanum", "mark"}));
    // These rules can match nothing at all, so they have no expectation to report.
    for (const char *rule : {"password", "port", "uri_parameters", "hvalue"})
        EXPECT_EQ(g.expectedNames(rule), names({})) << rule;
}

TEST(SipUri, EntryBytesOfUserinfoHeaderAndParameter)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    // Low/high pairs again: "%" has no pair of its own because it lies between "$" and "9", while
    // "@" and ":" are left out, since they end the user.
    EXPECT_EQ(g.entryClasses("user"),
              (std::vector<std::vector<int>>{{'!', '!', '$', '9', ';', ';', '=', '=', '?', '?', 'A',
                                              'Z', '_', '_', 'a', 'z', '~', '~'}}));
    // "&" and "=" are missing, because they separate one header from the next and a name from its
    // value.
    EXPECT_EQ(g.entryClasses("header"),
              (std::vector<std::vector<int>>{{'!', '!', '$', '%', '\'', '+', '-', ':', '?', '?',
                                              'A', '[', ']', ']', '_',  '_', 'a', 'z', '~', '~'}}));
    const DispatchTable *p = g.choiceDispatch("uri_parameter", 0);
    ASSERT_NE(p, nullptr);
    // Looks up the alternatives in two steps, from byte to state and from state to list. It
    // dereferences p, so the null check has to come first.
    auto alts = [&](int byte) {
        const auto &a = p->alternatives[p->stateOf[byte]];
        return std::vector<int>(a.begin(), a.end());
    };
    // Alternative 6, the general parameter, comes last, so a special parameter is tried before it.
    EXPECT_EQ(alts('l'), (std::vector<int>{5, 6}));
    EXPECT_EQ(alts('m'), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(alts('t'), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(alts('u'), (std::vector<int>{1, 6}));
    // The special names are matched only in lower case, so a capital letter leads straight to the
    // general parameter.
    EXPECT_EQ(alts('T'), (std::vector<int>{6}));
    EXPECT_EQ(alts('x'), (std::vector<int>{6}));
    // With an empty list the choice fails on this byte without trying anything.
    EXPECT_EQ(alts('<'), (std::vector<int>{}));
}

} // namespace
} // namespace talvenet::testing
