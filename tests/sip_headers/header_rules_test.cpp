// Tables of header values: what each header rule accepts, what it leaves in the result record,
// and the failure message for what it rejects.
#include "sip_headers/probe.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using talvenet::testing::probe;

// One input that must match, with the results worth checking for it. Keys left out of the list are
// not compared, so a row says nothing about fields it does not name.
struct Accepted
{
    const char *rule;
    // A plain C string, so the input ends at its first zero byte and a row cannot carry one inside
    // the value.
    const char *input;
    // "value" names the start rule's value; any other key names a field of the result record.
    std::vector<std::pair<const char *, const char *>> expect;
};

// One input that must fail, with the complete message. The text is compared exactly, including the
// order of the expected names and the quotes around the byte that was found.
struct Rejected
{
    const char *rule;
    const char *input;
    // Some rows fill this from the c_str() of a temporary string. The temporary lives until the
    // end of the full expression, which includes the checkRejected call, so such a table has to be
    // written inside the call. Stored in a variable first, it would hold dangling pointers.
    const char *message;
};

// Label for failure output. The brackets make leading and trailing blanks visible, which matters
// for inputs such as "  *  " and for the empty string.
std::string caseName(const char *rule, const char *input)
{
    return std::string(rule) + " <- [" + input + "]";
}

// Runs the rows in order, each through its own probe call. The function returns void because the
// ASSERT macros leave the current function with a plain return.
void checkAccepted(const std::vector<Accepted> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(caseName(c.rule, c.input));
        const auto r = probe(c.rule, c.input);
        // A row that does not match has no results to compare, so the check stops here and prints
        // the parser's message. This also skips the rows after it in the same table, whereas a
        // wrong field below is reported and the loop goes on.
        ASSERT_TRUE(r.matched) << r.error;
        for (const auto &[key, want] : c.expect) {
            // The string_view makes this a comparison of characters; two const char pointers would
            // be compared by address. Results arrive as text: strings stand in double quotes
            // without escaping of inner quotes, absent values read null, and lists and maps use []
            // and {}.
            const std::string got = std::string_view(key) == "value" ? r.value : r.field(key);
            EXPECT_EQ(got, want) << "field " << key;
        }
    }
}

// Checks the failure message twice, once as the returned error and once in the recorded lines, so
// that the two cannot drift apart.
void checkRejected(const std::vector<Rejected> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(caseName(c.rule, c.input));
        const auto r = probe(c.rule, c.input);
        // When an input matches unexpectedly, the value it produced is printed, which shows which
        // alternative accepted it.
        ASSERT_FALSE(r.matched) << "value " << r.value;
        EXPECT_EQ(r.error, c.message);
        // Has to be an ASSERT and come before the next two checks, since they index the vector. It
        // also fixes that a rejected input records exactly one pair of lines.
        ASSERT_EQ(r.lines.size(), 2u);
        // The first line gives the input and the start rule, the second the message. The input is
        // inserted unquoted, so an empty one leaves nothing between the arrow and the comma.
        EXPECT_EQ(r.lines[0], std::string("input => ") + c.input + ", rule => " + c.rule);
        EXPECT_EQ(r.lines[1], std::string("Format exception: ") + c.message);
    }
}

// The token starts, already sorted and joined the way messages show them. This serves only where
// no further name is expected: an extra name belongs at its sorted place inside the list, so those
// cases spell out the whole text.
constexpr const char *kTokenNames = "!, %, ', *, +, -, ., _, `, alphanum, ~";

// Builds the message for failures that have names. The found part is passed in its final form,
// either a byte with its single quotes, such as "'='", or the words end of file. Nameless failures
// begin with Unexpected and are written out directly in their rows.
std::string expected(const std::string &names, const char *found)
{
    return "Expected " + names + " but found " + found;
}

// ---------------------------------------------------------------------------------------------
// Name-address and generic parameters

TEST(NameAddrRules, Accepted)
{
    // Blanks in an unquoted display name collapse, so "  Bob   Smith  " becomes "Bob Smith", and a
    // tab counts as a blank. A quoted name keeps its spacing but loses its outer quotes and the
    // backslashes of escaped characters. An empty quoted name gives an empty string, while a
    // missing name gives null; the two must stay distinguishable.
    checkAccepted({
        {"name_addr",
         "Bob <sip:bob@biloxi.com>",
         {{"display_name", "\"Bob\""}, {"uri", "URI(sip:bob@biloxi.com)"}}},
        {"name_addr",
         "<sip:bob@biloxi.com>",
         {{"display_name", "null"}, {"uri", "URI(sip:bob@biloxi.com)"}}},
        {"name_addr", "  Bob   Smith  <sip:a@b.com>", {{"display_name", "\"Bob Smith\""}}},
        {"name_addr", "Bob \t Smith <sip:a@b.com>", {{"display_name", "\"Bob Smith\""}}},
        {"name_addr",
         "\"Bob \\\"B\\\" Smith\" <sip:a@b.com>",
         {{"display_name", "\"Bob \"B\" Smith\""}}},
        {"name_addr", "\"\" <sip:a@b.com>", {{"display_name", "\"\""}}},
        {"name_addr", "Bob<sip:a@b.com>", {{"display_name", "\"Bob\""}}},
        {"display_name", "Alice   Liddell  x", {{"value", "\"Alice Liddell x\""}}},
        {"display_name", "\"Al  ice\"", {{"value", "\"Al  ice\""}}},
    });
}

TEST(NameAddrRules, Rejected)
{
    checkRejected({
        {"name_addr", "<tel:+48123456>", "Expected uri_scheme but found 't'"},
        {"name_addr", "Bob sip:bob@b.com", "Expected < but found ':'"},
        {"name_addr", "<sip:bob@b.com", "Expected > but found end of file"},
    });
}

// Actions are never undone: what a rule recorded before an enclosing rule failed stays.
TEST(NameAddrRules, RecordKeepsWhatAFailedAlternativeWrote)
{
    // Uses the parser directly, because this test inspects the record after a failed parse and the
    // other tables look at fields only after a match.
    talvenet::GrammarParser parser;
    parser.parse("Bob Smith sip:bob@b.com", "name_addr");
    ASSERT_FALSE(parser.success);
    // The display name takes every token up to the colon, including sip, and its action runs
    // before the missing < makes name_addr fail. Callers must therefore check success before they
    // rely on the record.
    EXPECT_EQ(parser.data().display_name, "Bob Smith sip");
    // The URI's action was never reached, so this field still holds its initial null.
    EXPECT_EQ(parser.data().uri, nullptr);
}

TEST(GenericParamRules, Accepted)
{
    // Parameter names are lower-cased and values keep their case. A quoted value keeps its quotes
    // and backslashes, which is why the rendered text shows doubled quotes. A bare name and a name
    // followed by = without a value both give null. A parameter called branch in any case also
    // fills the branch field. Matching need not reach the end of the input: gen_value takes Tok.en
    // and leaves ;x.
    checkAccepted({
        {"generic_param",
         "MyParam=VaLue",
         {{"params", "{myparam: \"VaLue\"}"}, {"branch", "null"}}},
        {"generic_param", "flag", {{"params", "{flag: null}"}}},
        {"generic_param", "flag=", {{"params", "{flag: null}"}}},
        {"generic_param", "flag = ", {{"params", "{flag: null}"}}},
        {"generic_param", "p = \"a b\"", {{"params", "{p: \"\"a b\"\"}"}}},
        {"generic_param", "p=\"a\\\"b\"", {{"params", "{p: \"\"a\\\"b\"\"}"}}},
        {"generic_param",
         "BRANCH=z9hG4bK1",
         {{"params", "{branch: \"z9hG4bK1\"}"}, {"branch", "\"z9hG4bK1\""}}},
        {"generic_param", "maddr=[2001:db8::1]", {{"params", "{maddr: \"[2001:db8::1]\"}"}}},
        {"gen_value", "Tok.en;x", {{"value", "\"Tok.en\""}}},
        {"gen_value", "[::1]", {{"value", "\"[::1]\""}}},
        {"gen_value", "\"q\\\"s\" rest", {{"value", "\"\"q\\\"s\"\""}}},
    });
}

TEST(GenericParamRules, Rejected)
{
    // gen_value has no named alternative, so its failures read Unexpected, whereas generic_param
    // lists the token starts. The empty input gives the same form, with end of file in place of a
    // byte.
    checkRejected({
        {"generic_param", "=x", expected(kTokenNames, "'='").c_str()},
        {"gen_value", ";", "Unexpected ';'"},
        {"gen_value", "", "Unexpected end of file"},
    });
}

// ---------------------------------------------------------------------------------------------
// Refer-To and Replaces

TEST(ReferToRules, Accepted)
{
    // Parameters after a URI without brackets belong to the header, as ;method=INVITE shows, and a
    // ?Replaces= part does not appear in the result. The scheme is lower-cased. Repeated names are
    // merged after lower-casing: in ;x=1;y=2;X=3 the last value wins but the first position stays,
    // giving ;x=3;y=2.
    checkAccepted({
        {"Refer_To",
         "sip:bob@biloxi.com;method=INVITE",
         {{"value", "NAH(<sip:bob@biloxi.com>;method=INVITE)"}}},
        {"Refer_To", "SIP:bob@biloxi.com", {{"value", "NAH(<sip:bob@biloxi.com>)"}}},
        {"Refer_To",
         "sip:bob@biloxi.com?Replaces=abc%40h",
         {{"value", "NAH(<sip:bob@biloxi.com>)"}}},
        {"Refer_To",
         "\"Bob B\" <sip:bob@biloxi.com>;p=1",
         {{"value", "NAH(\"Bob B\" <sip:bob@biloxi.com>;p=1)"}}},
        {"Refer_To", "<sip:a@b.com>;x=1;y=2;X=3", {{"value", "NAH(<sip:a@b.com>;x=3;y=2)"}}},
    });
}

TEST(ReferToRules, Rejected)
{
    // Inside brackets only the scheme can follow, so the first message names uri_scheme alone. On
    // empty input both forms of address are still possible, and both starts are listed.
    checkRejected({
        {"Refer_To", "<tel:+48123456>", "Expected uri_scheme but found 't'"},
        {"Refer_To", "", "Expected <, uri_scheme but found end of file"},
    });
}

TEST(ReplacesRules, Accepted)
{
    // The names to-tag, from-tag and early-only are matched with exact case. To-Tag therefore
    // falls through to the generic parameter, whose name is lower-cased, and the value ends up in
    // params while to_tag stays null. In abc@;to-tag=1 no word follows the @, so the match ends
    // after abc and the parameter is never read. The single parameter rules may return null as
    // their value and still fill their field.
    checkAccepted({
        {"Replaces",
         "425928@bobster.example.org;to-tag=7743;from-tag=6472",
         {{"value", "DATA"},
          {"call_id", "\"425928@bobster.example.org\""},
          {"to_tag", "\"7743\""},
          {"from_tag", "\"6472\""}}},
        {"Replaces", "abc@;to-tag=1", {{"call_id", "\"abc\""}, {"to_tag", "null"}}},
        {"Replaces",
         "abc;from-tag=6472;to-tag=7743;early-only",
         {{"call_id", "\"abc\""}, {"to_tag", "\"7743\""}, {"from_tag", "\"6472\""}}},
        {"Replaces", "abc;To-Tag=7743", {{"to_tag", "null"}, {"params", "{to-tag: \"7743\"}"}}},
        {"Replaces", "abc;early-onlyish", {{"call_id", "\"abc\""}}},
        {"Replaces", "abc;flag", {{"params", "{flag: null}"}}},
        {"call_id", "a@b c", {{"call_id", "\"a@b\""}}},
        {"early_flag", "early-only", {{"value", "\"early-only\""}}},
        {"to_tag", "to-tag = x1", {{"value", "null"}, {"to_tag", "\"x1\""}}},
        {"from_tag", "from-tag=x2", {{"from_tag", "\"x2\""}}},
        {"replaces_param", "from-tag=f", {{"from_tag", "\"f\""}}},
    });
}

TEST(ReplacesRules, Rejected)
{
    // Tried on its own, early_flag has no generic alternative to fall back on, so capitals are an
    // error here although a whole Replaces value could go on. The single quotes in the message are
    // part of the name.
    checkRejected({
        {"Replaces", ";to-tag=1",
         "Expected !, %, ', (, ), *, +, -, ., /, :, <, >, ?, DQUOTE, [, \\, ], _, `, alphanum, {, "
         "}, ~ but found ';'"},
        {"early_flag", "EARLY-ONLY", "Expected 'early-only' but found 'E'"},
        {"to_tag", "from-tag=1", "Expected to-tag but found 'f'"},
    });
}

// ---------------------------------------------------------------------------------------------
// Digest challenges

TEST(ChallengeRules, Accepted)
{
    // Scheme and parameter names ignore case, and the algorithm is upper-cased. A known parameter
    // in an unexpected form goes to auth_params instead: realm without quotes, or stale with them.
    // Those entries keep the case of their name and lose their quotes, unlike generic parameters.
    // With qop="auth, auth-int" the blank stops the list after auth, which is already recorded,
    // and the full text is then stored again in auth_params. A scheme other than Digest puts even
    // realm there. Domain is accepted but leaves no entry.
    checkAccepted({
        {"WWW_Authenticate",
         "Digest realm=\"atlanta.com\", nonce=\"84a4cc6f3082121f32b42a2187831a9e\", "
         "qop=\"auth,auth-int\", algorithm=MD5",
         {{"value", "DATA"},
          {"realm", "\"atlanta.com\""},
          {"nonce", "\"84a4cc6f3082121f32b42a2187831a9e\""},
          {"qop", "[\"auth\", \"auth-int\"]"},
          {"algorithm", "\"MD5\""},
          {"stale", "null"},
          {"opaque", "null"},
          {"auth_params", "{}"}}},
        {"Proxy_Authenticate", "digest realm=\"a\"", {{"realm", "\"a\""}}},
        {"Proxy_Authenticate",
         "DIGEST REALM=\"a\", Nonce=\"n\"",
         {{"realm", "\"a\""}, {"nonce", "\"n\""}}},
        {"WWW_Authenticate", "Digest algorithm=md5-SESS", {{"algorithm", "\"MD5-SESS\""}}},
        {"WWW_Authenticate", "Digest algorithm=\"md5\"", {{"algorithm", "\"MD5\""}}},
        {"WWW_Authenticate", "Digest algorithm=sha-256", {{"algorithm", "\"SHA-256\""}}},
        {"WWW_Authenticate", "Digest stale=TRUE", {{"stale", "true"}}},
        {"WWW_Authenticate", "Digest stale=false", {{"stale", "false"}}},
        {"WWW_Authenticate", "Digest stale=yes", {{"stale", "false"}}},
        {"WWW_Authenticate",
         "Digest stale=\"true\"",
         {{"stale", "null"}, {"auth_params", "{stale: \"true\"}"}}},
        {"WWW_Authenticate",
         "Digest realm=atlanta",
         {{"realm", "null"}, {"auth_params", "{realm: \"atlanta\"}"}}},
        {"WWW_Authenticate",
         "Digest qop=\"auth, auth-int\"",
         {{"qop", "[\"auth\"]"}, {"auth_params", "{qop: \"auth, auth-int\"}"}}},
        {"WWW_Authenticate",
         "Digest realm=\"a\", Foo=bar, foo=\"b z\"",
         {{"realm", "\"a\""}, {"auth_params", "{Foo: \"bar\", foo: \"b z\"}"}}},
        {"WWW_Authenticate",
         "Basic realm=\"x\"",
         {{"realm", "null"}, {"auth_params", "{realm: \"x\"}"}}},
        {"WWW_Authenticate",
         "Digest domain=\"/a /b\", realm=\"r\", opaque=\"o\"",
         {{"realm", "\"r\""}, {"opaque", "\"o\""}, {"auth_params", "{}"}}},
        {"WWW_Authenticate",
         "Digest qop=\"AUTH,Auth-Int,token\"",
         {{"qop", "[\"auth\", \"auth-int\", \"token\"]"}}},
        {"WWW_Authenticate", "Digest realm=\"a\", realm=\"b\"", {{"realm", "\"b\""}}},
        // RFC 3261 section 22.4 example.
        {"WWW_Authenticate",
         "Digest realm=\"atlanta.com\", domain=\"sip:boxesbybob.com\", qop=\"auth\", "
         "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, algorithm=MD5",
         {{"realm", "\"atlanta.com\""},
          {"nonce", "\"f84f1cec41e6cbe5aea9c8e88d359\""},
          {"qop", "[\"auth\"]"},
          {"opaque", "\"\""},
          {"stale", "false"},
          {"algorithm", "\"MD5\""}}},
        {"qop_value", "Auth-Int", {{"value", "[\"auth-int\"]"}}},
        {"auth_param", "Name=\"v\"", {{"auth_params", "{Name: \"v\"}"}}},
    });
}

TEST(ChallengeRules, Rejected)
{
    // A scheme must be followed by a blank, so Digest or Basic alone fails at the end of the
    // input. In the stale case the name and = are accepted and the quote is the first byte that
    // cannot start a token.
    checkRejected({
        {"WWW_Authenticate", "Digest", "Expected ' ', '\\t' but found end of file"},
        {"WWW_Authenticate", "Basic", "Expected ' ', '\\t' but found end of file"},
        {"WWW_Authenticate", "",
         expected("!, %, ', *, +, -, ., Digest, _, `, alphanum, ~", "end of file").c_str()},
        {"realm_value", "abc", "Expected DQUOTE but found 'a'"},
        {"stale", "stale=\"x\"", expected(kTokenNames, "'\"'").c_str()},
    });
}

// ---------------------------------------------------------------------------------------------
// Session-Expires, numbers, UUID, extension header and body

TEST(SessionExpiresRules, Accepted)
{
    // Numbers hold up to 9223372036854775807, the largest signed 64-bit value; one more gives 0,
    // so 0 can mean either a real zero or an overflow. ttl reads at most three digits and turns
    // 1234 into 123. Only uac and uas fill refresher, in lower case; another word lands in params.
    // The uuid field keeps the case of its digits. In header_value a run of blanks becomes a
    // single " " item, while message_body keeps each line ending byte.
    checkAccepted({
        {"Session_Expires",
         "1800;refresher=uac",
         {{"value", "DATA"}, {"expires", "1800"}, {"refresher", "\"uac\""}}},
        {"Session_Expires", "1800; ReFresher = UAS", {{"refresher", "\"uas\""}}},
        {"Session_Expires",
         "1800;refresher=foo",
         {{"refresher", "null"}, {"params", "{refresher: \"foo\"}"}}},
        {"Session_Expires", "90;X=y;z", {{"expires", "90"}, {"params", "{x: \"y\", z: null}"}}},
        {"Session_Expires", "90", {{"expires", "90"}, {"refresher", "null"}}},
        {"Session_Expires", "90 minutes", {{"expires", "90"}}},
        {"delta_seconds", "007", {{"value", "7"}}},
        {"delta_seconds", "99999999999999999999", {{"value", "0"}}},
        {"delta_seconds", "9223372036854775807", {{"value", "9223372036854775807"}}},
        {"delta_seconds", "9223372036854775808", {{"value", "0"}}},
        {"ttl", "5", {{"value", "5"}}},
        {"ttl", "16", {{"value", "16"}}},
        {"ttl", "255", {{"value", "255"}}},
        {"ttl", "1234", {{"value", "123"}}},
        {"uuid_URI",
         "uuid:0123abcd-0123-4567-89ab-0123456789ab",
         {{"value", "[\"uuid:\", null]"}, {"uuid", "\"0123abcd-0123-4567-89ab-0123456789ab\""}}},
        {"uuid",
         "0123ABCD-0123-4567-89aB-0123456789AB",
         {{"value", "null"}, {"uuid", "\"0123ABCD-0123-4567-89aB-0123456789AB\""}}},
        {"hex4", "abCD", {{"value", "[\"a\", \"b\", \"C\", \"D\"]"}}},
        {"hex8",
         "0123abcd",
         {{"value", "[[\"0\", \"1\", \"2\", \"3\"], [\"a\", \"b\", \"c\", \"d\"]]"}}},
        {"header_value", "", {{"value", "[]"}}},
        {"header_value", "a  b", {{"value", "[\"a\", \" \", \"b\"]"}}},
        {"message_body", "a\r\n", {{"value", "[\"a\", \"\r\", \"\n\"]"}}},
        {"message_body", "", {{"value", "[]"}}},
        {"extension_header",
         "X-Foo: bar",
         {{"value", "[\"X-Foo\", \":\", [\"b\", \"a\", \"r\"]]"}}},
        {"s_e_refresher", "refresher=UaC", {{"value", "null"}, {"refresher", "\"uac\""}}},
    });
}

TEST(SessionExpiresRules, Rejected)
{
    // uuid reports its own name for a fault anywhere inside it, but at the byte where it went
    // wrong: 0123abc- has seven digits where eight are needed, so the dash is shown. Literals fail
    // as a whole, hence uax is reported at its u and not at the x. The uuid: prefix does not
    // ignore case.
    checkRejected({
        {"Session_Expires", "abc", "Expected DIGIT but found 'a'"},
        {"Session_Expires", "", "Expected DIGIT but found end of file"},
        {"uuid_URI", "UUID:0123abcd-0123-4567-89ab-0123456789ab", "Expected uuid: but found 'U'"},
        {"uuid", "0123abc-0123-4567-89ab-0123456789ab", "Expected uuid but found '-'"},
        {"uuid", "0123abcd-0123-4567-89ab-0123456789a", "Expected uuid but found end of file"},
        {"hex4", "abc", "Unexpected end of file"},
        {"s_e_refresher", "refresher=uax", "Expected uac, uas but found 'u'"},
    });
}

// ---------------------------------------------------------------------------------------------
// Via

TEST(ViaRules, Accepted)
{
    // Several Via values share one record, so later ones overwrite only what they contain: with
    // a.example.com:5080;branch=b1 followed by a bare b.example.com, the result mixes the second
    // host with the first port and branch. received and maddr replace host and host_type. An empty
    // port gives 0, a missing one null. A port takes at most five digits, so 506012 becomes 50601,
    // and the 2 left over ends the match before ;branch is read. A quoted branch reaches both
    // branch and params.
    checkAccepted({
        {"Via",
         "SIP/2.0/WSS 192.0.2.1:8443;branch=z9hG4bK776;rport",
         {{"value", "DATA"},
          {"protocol", "\"SIP\""},
          {"host", "\"192.0.2.1\""},
          {"host_type", "\"IPv4\""},
          {"port", "8443"},
          {"branch", "\"z9hG4bK776\""},
          {"params", "{rport: null}"}}},
        {"Via",
         "SIP/2.0/TCP Client-One.Example.COM;branch=z9hG4bKx",
         {{"host", "\"Client-One.Example.COM\""}, {"host_type", "\"domain\""}, {"port", "null"}}},
        {"Via", "SIP/2.0/UDP h.example.com:;branch=b1", {{"port", "0"}, {"branch", "\"b1\""}}},
        {"Via",
         "SIP/2.0/UDP a.example.com;branch=b1 , SIP/2.0/UDP b.example.com:5070;branch=b2",
         {{"branch", "\"b2\""}, {"host", "\"b.example.com\""}, {"port", "5070"}}},
        {"Via",
         "SIP/2.0/UDP a.example.com:5080;branch=b1,SIP/2.0/UDP b.example.com",
         {{"branch", "\"b1\""}, {"host", "\"b.example.com\""}, {"port", "5080"}}},
        {"Via", "SIP/2.0/UDP a.example.com;Branch=b1", {{"branch", "\"b1\""}, {"params", "{}"}}},
        {"Via",
         "SIP/2.0/UDP a.example.com;branch",
         {{"branch", "null"}, {"params", "{branch: null}"}}},
        {"Via",
         "SIP/2.0/UDP a.example.com;branch=\"q\"",
         {{"branch", "\"\"q\"\""}, {"params", "{branch: \"\"q\"\"}"}}},
        {"Via",
         "SIP/2.0/UDP a.example.com;ttl=16;maddr=224.2.0.1",
         {{"host", "\"224.2.0.1\""}, {"host_type", "\"IPv4\""}, {"params", "{}"}}},
        {"Via", "SIP/2.0/UDP a.example.com;rport=;branch=b1", {{"branch", "\"b1\""}}},
        {"Via",
         "SIP/2.0/UDP a.example.com;rport=5060;branch=b1",
         {{"branch", "\"b1\""}, {"params", "{}"}}},
        {"Via", "sip/2.0/udp a.example.com", {{"protocol", "\"SIP\""}}},
        {"Via", "HTTP/1.1/TCP a.example.com", {{"protocol", "\"HTTP\""}}},
        {"Via", "SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bK1", {{"branch", "\"z9hG4bK1\""}}},
        {"Via",
         "SIP/2.0/UDP a.example.com:506012;branch=b1",
         {{"port", "50601"}, {"branch", "null"}}},
        {"Via",
         "SIP/2.0/UDP 10.0.0.1;received=192.0.2.4",
         {{"host", "\"192.0.2.4\""}, {"host_type", "\"IPv4\""}}},
        {"Via",
         "SIP/2.0/UDP [2001:db8::9]:5060;branch=b",
         {{"host", "\"[2001:db8::9]\""}, {"host_type", "\"IPv6\""}, {"port", "5060"}}},
        {"Via", "SIP / 2.0 / UDP a.example.com", {{"host", "\"a.example.com\""}}},
        // RFC 3261 section 24.2, F1.
        {"Via",
         "SIP/2.0/UDP pc33.atlanta.com;branch=z9hG4bKnashds8;received=192.0.2.1",
         {{"branch", "\"z9hG4bKnashds8\""}, {"host", "\"192.0.2.1\""}, {"host_type", "\"IPv4\""}}},
        {"protocol_name", "sIp", {{"value", "\"SIP\""}, {"protocol", "\"SIP\""}}},
        {"transport", "tcp", {{"value", "null"}}},
        {"via_port", "", {{"value", "0"}, {"port", "0"}}},
        {"via_host", "Host.Example", {{"host", "\"Host.Example\""}}},
        {"via_branch", "BRANCH = b9", {{"value", "\"b9\""}, {"branch", "\"b9\""}}},
        {"sent_protocol", "SIP/2.0/TLS", {{"value", "[\"SIP\", \"/\", \"2.0\", \"/\", null]"}}},
    });
}

TEST(ViaRules, Rejected)
{
    // SIP stands between the dot and the underscore because names are sorted by byte. The list is
    // shared by the empty input and the one with a leading blank, since both fail at the first
    // byte.
    const std::string viaNames = "!, %, ', *, +, -, ., SIP, _, `, alphanum, ~";
    // The known words SIP and SCTP match without checking that the word ends there. SIPX therefore
    // does not fall back to a general token: SIP is taken and the X is reported where a / or a
    // blank was due. A missing host has no name to report and gives the Unexpected form.
    checkRejected({
        {"Via", "SIPX/2.0/UDP a.example.com", "Expected / but found 'X'"},
        {"Via", "sipx/2.0/UDP a.example.com", "Expected / but found 'x'"},
        {"Via", "SIP/2.0/SCTPX a.example.com", "Expected ' ', '\\t' but found 'X'"},
        {"Via", "SIP/2.0/TLS-X a.example.com", "Expected ' ', '\\t' but found '-'"},
        {"Via", "SIP/2.0/UDP", "Expected ' ', '\\t' but found end of file"},
        {"Via", "", expected(viaNames, "end of file").c_str()},
        {"Via", " SIP/2.0/UDP a.example.com", expected(viaNames, "' '").c_str()},
        {"Via", "SIP/2.0/UDP ;branch=1", "Unexpected ';'"},
        {"via_ttl", "maddr=1", "Expected ttl but found 'm'"},
    });
}

// ---------------------------------------------------------------------------------------------
// To, Route and Record-Route

TEST(ToRules, Accepted)
{
    // The tag is kept in its own field and written after the other parameters, so ;tag=t1;x comes
    // out as ;x;tag=t1. Its name ignores case and a repeated tag replaces the earlier one. A
    // quoted tag does not count as a tag and goes to params; if a plain tag follows, as in
    // ;tag="q";tag=t, the header shows t while params still holds "q".
    checkAccepted({
        {"To",
         "sip:bob@192.0.2.4;tag=a6c85cf",
         {{"value", "NAH(<sip:bob@192.0.2.4>;tag=a6c85cf)"}, {"tag", "\"a6c85cf\""}}},
        {"To",
         "Bob <sip:bob@biloxi.com;transport=tcp>;tag=t1;x",
         {{"value", "NAH(\"Bob\" <sip:bob@biloxi.com;transport=tcp>;x;tag=t1)"}}},
        {"To", "SIP:bob@biloxi.com", {{"value", "NAH(<sip:bob@biloxi.com>)"}}},
        // After a bare URI every parameter belongs to the header, not to the URI.
        {"To",
         "sip:bob@biloxi.com;transport=tcp;tag=1",
         {{"value", "NAH(<sip:bob@biloxi.com>;transport=tcp;tag=1)"}}},
        {"To", "<SIP:bob@biloxi.com>", {{"value", "NAH(<sip:bob@biloxi.com>)"}}},
        {"To",
         "<sip:a@b.com>;tag=1;TAG=2",
         {{"value", "NAH(<sip:a@b.com>;tag=2)"}, {"tag", "\"2\""}, {"params", "{}"}}},
        {"To",
         "<sip:a@b.com>;tag=\"q\"",
         {{"value", "NAH(<sip:a@b.com>;tag=\"q\")"}, {"tag", "null"}}},
        {"To",
         "<sip:a@b.com>;tag=\"q\";tag=t",
         {{"value", "NAH(<sip:a@b.com>;tag=t)"}, {"params", "{tag: \"\"q\"\"}"}}},
        // RFC 3261 section 24.2, F1.
        {"To", "Bob <sip:bob@biloxi.com>", {{"value", "NAH(\"Bob\" <sip:bob@biloxi.com>)"}}},
        {"tag_param", "Tag = x", {{"value", "null"}, {"tag", "\"x\""}}},
        {"to_param", "tAg=y", {{"tag", "\"y\""}}},
    });
}

TEST(ToRules, Rejected)
{
    // To accepts an address without brackets, but not after a display name. In the Bob case the
    // name has already been read, so the message asks only for < and no longer mentions
    // uri_scheme.
    checkRejected({
        {"To", "<tel:+48123>", "Expected uri_scheme but found 't'"},
        {"To", "", "Expected <, uri_scheme but found end of file"},
        {"To", "Bob sip:bob@biloxi.com", "Expected < but found ':'"},
        {"tag_param", "x=1", "Expected tag but found 'x'"},
    });
}

TEST(RecordRouteRules, Accepted)
{
    // Record_Route returns a list with the matched text and the parsed address of each entry, and
    // clears the working fields afterwards, so uri and params read null. The raw text includes a
    // blank before the comma but not one after it, and a trailing comma adds no entry. Route works
    // differently: its entries share the record, so the result has the URI of the last entry
    // together with x from the first.
    checkAccepted({
        {"Record_Route",
         "<sip:p1.example.com;lr>,<sip:p2.example.com;lr>;x=1",
         {{"value",
           "[{raw: \"<sip:p1.example.com;lr>\", parsed: NAH(<sip:p1.example.com;lr>)}, "
           "{raw: \"<sip:p2.example.com;lr>;x=1\", parsed: NAH(<sip:p2.example.com;lr>;x=1)}]"},
          {"uri", "null"},
          {"params", "null"}}},
        {"Record_Route",
         "<sip:p1.example.com;lr> , <sip:p2.example.com;lr>",
         {{"value", "[{raw: \"<sip:p1.example.com;lr> \", parsed: NAH(<sip:p1.example.com;lr>)}, "
                    "{raw: \"<sip:p2.example.com;lr>\", parsed: NAH(<sip:p2.example.com;lr>)}]"}}},
        {"Record_Route",
         "\"Proxy\" <sip:p1.example.com>;a, <sip:p2.example.com>",
         {{"value", "[{raw: \"\"Proxy\" <sip:p1.example.com>;a\", parsed: NAH(\"Proxy\" "
                    "<sip:p1.example.com>;a)}, "
                    "{raw: \"<sip:p2.example.com>\", parsed: NAH(<sip:p2.example.com>)}]"}}},
        {"Record_Route",
         "<sip:p1.example.com;lr>,",
         {{"value", "[{raw: \"<sip:p1.example.com;lr>\", parsed: NAH(<sip:p1.example.com;lr>)}]"}}},
        {"Route",
         "<sip:a@b.com;lr>;x=1, Proxy <sip:c@d.com>",
         {{"uri", "URI(sip:c@d.com)"}, {"display_name", "\"Proxy\""}, {"params", "{x: \"1\"}"}}},
        {"route_param", "<sip:a@b.com>;p;q", {{"params", "{p: null, q: null}"}}},
    });
}

TEST(RecordRouteRules, Rejected)
{
    // Route entries need brackets. Without them sip is read as a display name, so the first input
    // fails at the colon and not at its first byte.
    checkRejected({
        {"Record_Route", "sip:p1.example.com;lr", "Expected < but found ':'"},
        {"Record_Route", "", "Expected < but found end of file"},
        {"Route", "<sip:a@b.com", "Expected > but found end of file"},
    });
}

// ---------------------------------------------------------------------------------------------
// Reason, Subscription-State, Supported, Subject, Require, Proxy-Require

TEST(ReasonRules, Accepted)
{
    // The protocol is lower-cased, and the known word SIP matches as a prefix: for SIPX;cause=1 it
    // is taken, the X ends the match and params stays empty. cause is recognised in any case but
    // creates no entry in params. With two reasons the protocol of the first one is kept. The
    // branch field is filled here as well, because the generic parameter rule does that in any
    // header.
    checkAccepted({
        {"Reason",
         "SIP;cause=200;text=\"Call completed elsewhere\"",
         {{"value", "DATA"}, {"protocol", "\"sip\""}, {"params", "{text: null}"}}},
        {"Reason",
         "Q.850;CAUSE=16;text=Terminated",
         {{"protocol", "\"q.850\""}, {"params", "{text: \"Terminated\"}"}}},
        {"Reason", "SIPX;cause=1", {{"protocol", "\"sip\""}, {"params", "{}"}}},
        {"Reason", "sips", {{"protocol", "\"sip\""}}},
        {"Reason", "SIP;cause=1, Q.850;cause=2", {{"protocol", "\"sip\""}}},
        {"Reason", "X;branch=b", {{"branch", "\"b\""}, {"params", "{branch: \"b\"}"}}},
        {"reason_cause", "Cause = 503", {{"value", "null"}}},
    });
}

TEST(ReasonRules, Rejected)
{
    // cause takes digits only, and tried as the start rule it has no other alternative, so the
    // message points at the byte after the equals sign.
    checkRejected({
        {"Reason", ";cause=1",
         expected("!, %, ', *, +, -, ., SIP, _, `, alphanum, ~", "';'").c_str()},
        {"reason_cause", "cause=x", "Expected DIGIT but found 'x'"},
    });
}

TEST(SubscriptionStateRules, Accepted)
{
    // Known words match as prefixes here too, which can hide what follows: noresourcexyz yields
    // noresource, the rest ends the match, and ;expires=5 is never read, so expires stays null.
    // Known words come back in lower case and unknown states are accepted. The grammar's own
    // parameter is spelled retry_after; retry-after with a hyphen is an ordinary parameter and
    // shows up in params.
    checkAccepted({
        {"Subscription_State", "active;expires=600", {{"value", "DATA"}, {"expires", "600"}}},
        {"Subscription_State", "terminated;reason=timeout;retry_after=30", {{"expires", "null"}}},
        {"Subscription_State", "terminated;reason=noresourcexyz;expires=5", {{"expires", "null"}}},
        {"Subscription_State", "active;Expires=60", {{"expires", "60"}}},
        {"Subscription_State",
         "active;retry-after=5;x",
         {{"params", "{retry-after: \"5\", x: null}"}}},
        {"Subscription_State", "whatever;expires=1", {{"expires", "1"}}},
        {"substate_value", "PENDING", {{"value", "\"pending\""}}},
        {"substate_value", "foo", {{"value", "\"foo\""}}},
        {"event_reason_value", "NoResource", {{"value", "\"noresource\""}}},
        {"event_reason_value", "giveupnow", {{"value", "\"giveup\""}}},
        {"event_reason_value", "other", {{"value", "\"other\""}}},
    });
}

TEST(SubscriptionStateRules, Rejected)
{
    // The known states are merged into the token list by byte order, so active comes before
    // alphanum, and pending and terminated follow it.
    const std::string names = "!, %, ', *, +, -, ., _, `, active, alphanum, pending, terminated, ~";
    checkRejected({
        {"Subscription_State", "", expected(names, "end of file").c_str()},
        {"event_reason_value", "",
         expected(
             "!, %, ', *, +, -, ., _, `, alphanum, deactivated, giveup, invariant, noresource, "
             "probation, rejected, timeout, ~",
             "end of file")
             .c_str()},
    });
}

TEST(OptionTagRules, Accepted)
{
    // Supported and Subject may match nothing, and their value is then null instead of an error;
    // this also covers input they cannot start with, such as ;x or a control byte. Require and
    // Proxy_Require need at least one option tag. Subject keeps its runs of blanks. In "\x01oops"
    // the hex escape ends at the o; a following letter from a to f would become part of it.
    checkAccepted({
        {"Supported", "", {{"value", "null"}}},
        {"Supported", ";x", {{"value", "null"}}},
        {"Supported", "100rel, timer", {{"value", "[\"100rel\", \"timer\"]"}}},
        {"Supported", "path", {{"value", "[\"path\"]"}}},
        {"Require", "100rel,timer , gruu", {{"value", "[\"100rel\", \"timer\", \"gruu\"]"}}},
        {"Proxy_Require", "foo", {{"value", "[\"foo\"]"}}},
        {"Subject", "Hello   world", {{"value", "\"Hello   world\""}}},
        {"Subject", "\x01oops", {{"value", "null"}}},
        {"Subject", "", {{"value", "null"}}},
    });
}

TEST(OptionTagRules, Rejected)
{
    // The counterpart to Supported: an empty value or a leading comma is an error here, because
    // the first option tag is mandatory.
    checkRejected({
        {"Require", "", expected(kTokenNames, "end of file").c_str()},
        {"Proxy_Require", ",x", expected(kTokenNames, "','").c_str()},
    });
}

// ---------------------------------------------------------------------------------------------
// From, Name_Addr_Header, CSeq, Expires, Min-Expires, Max-Forwards, Event

TEST(FromRules, Accepted)
{
    // From treats its tag as To does, moving it behind the other parameters: ;Tag=t;p=v;flag
    // becomes ;p=v;flag;tag=t. Name_Addr_Header has no tag rule of its own, so a tag there is an
    // ordinary parameter; it appears in the header while the tag field stays null.
    checkAccepted({
        {"From",
         "\"Bob\" <sip:bob@192.0.2.4>;tag=a73kszlfl",
         {{"value", "NAH(\"Bob\" <sip:bob@192.0.2.4>;tag=a73kszlfl)"}}},
        {"From", "sip:bob@biloxi.com;tag=1", {{"value", "NAH(<sip:bob@biloxi.com>;tag=1)"}}},
        {"From",
         "<sip:bob@biloxi.com;transport=tcp>;Tag=t;p=v;flag",
         {{"value", "NAH(<sip:bob@biloxi.com;transport=tcp>;p=v;flag;tag=t)"}}},
        {"From", "SIP:bob@biloxi.com", {{"value", "NAH(<sip:bob@biloxi.com>)"}}},
        {"From",
         "<sip:a@b.com>;tag=\"q\";tag=t",
         {{"value", "NAH(<sip:a@b.com>;tag=t)"}, {"params", "{tag: \"\"q\"\"}"}}},
        // RFC 3261 section 24.2, F1.
        {"From",
         "Alice <sip:alice@atlanta.com>;tag=1928301774",
         {{"value", "NAH(\"Alice\" <sip:alice@atlanta.com>;tag=1928301774)"}}},
        {"from_param", "TAG=z", {{"tag", "\"z\""}}},
        {"Name_Addr_Header",
         "Bob  Smith <sip:a@b.com>;flag",
         {{"value", "NAH(\"Bob Smith\" <sip:a@b.com>;flag)"}}},
        {"Name_Addr_Header",
         "<sip:a@b.com>;tag=1",
         {{"value", "NAH(<sip:a@b.com>;tag=1)"}, {"tag", "null"}}},
    });
}

TEST(FromRules, Rejected)
{
    // Name_Addr_Header always needs brackets, so a plain address fails at the colon after sip was
    // read as a display name. From accepts that address, which is why its message for empty input
    // also lists uri_scheme.
    checkRejected({
        {"From", "Bob sip:bob@biloxi.com", "Expected < but found ':'"},
        {"From", "", "Expected <, uri_scheme but found end of file"},
        {"Name_Addr_Header", "sip:bob@biloxi.com", "Expected < but found ':'"},
    });
}

TEST(NumberHeaderRules, Accepted)
{
    // CSeq records the method twice: method_text as written, and method as the recognised
    // constant, found without regard to case. An unrecognised method such as PUBLISH still matches
    // and leaves method null, so code that reads method must handle null. Numbers drop leading
    // zeros, stop at the first other byte, as in 70abc, and become 0 when they are too large.
    checkAccepted({
        {"CSeq",
         "4711 INVITE",
         {{"value", "DATA"},
          {"cseq", "4711"},
          {"method_text", "\"INVITE\""},
          {"method", "INVITE"}}},
        {"CSeq", "1 \tACK", {{"cseq", "1"}, {"method_text", "\"ACK\""}}},
        {"CSeq", "0 BYE", {{"cseq", "0"}}},
        {"CSeq", "5 invite", {{"method_text", "\"invite\""}, {"method", "INVITE"}}},
        {"CSeq", "5 PUBLISH", {{"method_text", "\"PUBLISH\""}, {"method", "null"}}},
        {"CSeq", "99999999999999999999 BYE", {{"cseq", "0"}}},
        // RFC 3261 section 24.2, F1.
        {"CSeq", "314159 INVITE", {{"cseq", "314159"}}},
        {"CSeq_value", "12", {{"value", "null"}, {"cseq", "12"}}},
        {"Max_Forwards", "70", {{"value", "70"}}},
        {"Max_Forwards", "0070", {{"value", "70"}}},
        {"Max_Forwards", "70abc", {{"value", "70"}}},
        {"Max_Forwards", "99999999999999999999", {{"value", "0"}}},
        {"Expires", "3600", {{"value", "3600"}}},
        {"Min_Expires", "60", {{"value", "60"}}},
    });
}

TEST(NumberHeaderRules, Rejected)
{
    // At least one blank must separate the number from the method. Signs are not part of a number,
    // so -1 fails at its first byte.
    checkRejected({
        {"CSeq", "4711INVITE", "Expected ' ', '\\t' but found 'I'"},
        {"Max_Forwards", "abc", "Expected DIGIT but found 'a'"},
        {"Expires", "", "Expected DIGIT but found end of file"},
        {"Min_Expires", "-1", "Expected DIGIT but found '-'"},
    });
}

TEST(EventRules, Accepted)
{
    // The event name is lower-cased across all its parts. A dot needs another part after it: in
    // "refer." the match ends after refer and the dot is left unread, without an error.
    checkAccepted({
        {"Event",
         "refer;id=93809824",
         {{"value", "DATA"}, {"event", "\"refer\""}, {"params", "{id: \"93809824\"}"}}},
        {"Event", "Presence.WinFo", {{"event", "\"presence.winfo\""}}},
        {"Event", "refer;ID=1", {{"params", "{id: \"1\"}"}}},
        {"Event", "refer.", {{"event", "\"refer\""}}},
        {"event_type", "A.B.c", {{"value", "\"a.b.c\""}}},
    });
}

TEST(EventRules, Rejected)
{
    // The leading dot is missing from this list, unlike the usual token list, so the shared
    // constant cannot be used here.
    checkRejected({
        {"Event", ".refer", "Expected !, %, ', *, +, -, _, `, alphanum, ~ but found '.'"},
    });
}

// ---------------------------------------------------------------------------------------------
// Content headers

TEST(ContentRules, Accepted)
{
    // Content_Type returns the matched text unchanged, with its case and blanks, but media_type
    // returns the parsed pieces with a known type in lower case. In such nested results each
    // repeated item sits beside its separator, as in [",", "tar"]. A generic disposition parameter
    // shows as null in the list because its content goes to params. A trailing semicolon is left
    // unread, and renderx matches as render.
    checkAccepted({
        {"Content_Type", "application/sdp", {{"value", "\"application/sdp\""}}},
        {"Content_Type", "Application/SDP", {{"value", "\"Application/SDP\""}}},
        {"Content_Type", "application / sdp", {{"value", "\"application / sdp\""}}},
        {"Content_Type",
         "multipart/mixed;boundary=unique-boundary-1",
         {{"value", "\"multipart/mixed;boundary=unique-boundary-1\""}}},
        {"Content_Type",
         "text/plain; charset=\"utf-8\"",
         {{"value", "\"text/plain; charset=\"utf-8\"\""}}},
        {"Content_Type", "application/sdp;", {{"value", "\"application/sdp\""}}},
        {"media_type",
         "message/sipfrag;version=2.0",
         {{"value",
           "[\"message\", \"/\", \"sipfrag\", [[\";\", [\"version\", \"=\", \"2.0\"]]]]"}}},
        {"media_type", "TEXT/plain", {{"value", "[\"text\", \"/\", \"plain\", []]"}}},
        {"Content_Length", "0", {{"value", "0"}}},
        {"Content_Length", "349", {{"value", "349"}}},
        {"Content_Length", "012", {{"value", "12"}}},
        {"Content_Length", "12abc", {{"value", "12"}}},
        {"Content_Encoding", "gzip, tar", {{"value", "[\"gzip\", [[\",\", \"tar\"]]]"}}},
        {"Content_Disposition",
         "session;handling=optional",
         {{"value", "[\"session\", [[\";\", [\"handling\", \"=\", \"optional\"]]]]"}}},
        {"Content_Disposition",
         "SESSION;HANDLING=REQUIRED",
         {{"value", "[\"session\", [[\";\", [\"handling\", \"=\", \"required\"]]]]"}}},
        {"Content_Disposition",
         "foo;x=1",
         {{"value", "[\"foo\", [[\";\", null]]]"}, {"params", "{x: \"1\"}"}}},
        {"Content_Disposition", "renderx", {{"value", "[\"render\", []]"}}},
        {"x_token", "X-foo", {{"value", "[\"x-\", \"foo\"]"}}},
        {"m_value", "\"a b\"", {{"value", "\"\"a b\"\""}}},
    });
}

TEST(ContentRules, Rejected)
{
    // The media type names merged into the token starts. The extension prefix x- sorts after video
    // and before ~.
    const std::string typeNames =
        "!, %, ', *, +, -, ., _, `, alphanum, application, audio, image, message, multipart, text, "
        "video, x-, ~";
    // Known types match as prefixes: textual begins with text, so the parser then wants a / and
    // reports the u. After the slash a different list applies, in which x- is the only name added
    // to the token starts.
    checkRejected({
        {"Content_Type", "textual/plain", "Expected / but found 'u'"},
        {"Content_Type", "application", "Expected / but found end of file"},
        {"Content_Type", "", expected(typeNames, "end of file").c_str()},
        {"Content_Type", "application/",
         expected("!, %, ', *, +, -, ., _, `, alphanum, x-, ~", "end of file").c_str()},
        {"Content_Length", "", "Expected DIGIT but found end of file"},
        {"Content_Disposition", ";x",
         expected("!, %, ', *, +, -, ., _, `, alert, alphanum, icon, render, session, ~", "';'")
             .c_str()},
        {"x_token", "y-foo", "Expected x- but found 'y'"},
    });
}

// ---------------------------------------------------------------------------------------------
// Contact, Call-ID, Allow-Events

TEST(ContactRules, Accepted)
{
    // A star gives an empty list, which is a match and not a failure. Other contacts are listed as
    // in Record_Route, with the working fields cleared. expires becomes a number, so 0600 gives
    // 600. A lower-case q takes at most three decimals: 0.50 becomes 0.5, and 0.3333 ends the
    // match at 0.333, losing ;x=1. Q=0.70 and q=1 are handled as plain parameters and keep their
    // text. A later address with another scheme is left out. Call_ID returns its value without
    // setting the call_id field.
    checkAccepted({
        {"Contact", "*", {{"value", "[]"}}},
        {"Contact", "  *  ", {{"value", "[]"}}},
        {"Contact",
         "<sip:a@b.com;transport=ws>;+sip.ice",
         {{"value", "[{raw: \"<sip:a@b.com;transport=ws>;+sip.ice\", "
                    "parsed: NAH(<sip:a@b.com;transport=ws>;+sip.ice)}]"}}},
        {"Contact",
         "<sip:a@b.com>;expires=3600, \"Bob\" <sip:c@d.com>;q=0.5",
         {{"value",
           "[{raw: \"<sip:a@b.com>;expires=3600\", parsed: NAH(<sip:a@b.com>;expires=3600)}, "
           "{raw: \"\"Bob\" <sip:c@d.com>;q=0.5\", parsed: NAH(\"Bob\" <sip:c@d.com>;q=0.5)}]"},
          {"uri", "null"},
          {"display_name", "null"},
          {"params", "null"}}},
        {"Contact",
         "sip:a@b.com;expires=0600",
         {{"value",
           "[{raw: \"sip:a@b.com;expires=0600\", parsed: NAH(<sip:a@b.com>;expires=600)}]"}}},
        {"Contact",
         "<sip:a@b.com>;q=0",
         {{"value", "[{raw: \"<sip:a@b.com>;q=0\", parsed: NAH(<sip:a@b.com>;q=0.0)}]"}}},
        {"Contact",
         "<sip:a@b.com>;q=0.50",
         {{"value", "[{raw: \"<sip:a@b.com>;q=0.50\", parsed: NAH(<sip:a@b.com>;q=0.5)}]"}}},
        {"Contact",
         "<sip:a@b.com>;q=1",
         {{"value", "[{raw: \"<sip:a@b.com>;q=1\", parsed: NAH(<sip:a@b.com>;q=1)}]"}}},
        {"Contact",
         "<sip:a@b.com>;Q=0.70;EXPIRES=5",
         {{"value", "[{raw: \"<sip:a@b.com>;Q=0.70;EXPIRES=5\", parsed: "
                    "NAH(<sip:a@b.com>;q=0.70;expires=5)}]"}}},
        {"Contact",
         "<sip:a@b.com>;q=0.3333;x=1",
         {{"value", "[{raw: \"<sip:a@b.com>;q=0.333\", parsed: NAH(<sip:a@b.com>;q=0.333)}]"}}},
        {"Contact",
         "<sip:a@b.com>;q=0.33",
         {{"value", "[{raw: \"<sip:a@b.com>;q=0.33\", parsed: NAH(<sip:a@b.com>;q=0.33)}]"}}},
        {"Contact",
         "sip:a@b.com <sip:c@d.com>",
         {{"value", "[{raw: \"sip:a@b.com\", parsed: NAH(<sip:a@b.com>)}]"}}},
        {"Contact",
         "SIP:a@b.com",
         {{"value", "[{raw: \"SIP:a@b.com\", parsed: NAH(<sip:a@b.com>)}]"}}},
        {"Contact",
         "<sip:a@b.com>,",
         {{"value", "[{raw: \"<sip:a@b.com>\", parsed: NAH(<sip:a@b.com>)}]"}}},
        {"Contact",
         "<sip:a@b.com>;expires=99999999999999999999",
         {{"value", "[{raw: \"<sip:a@b.com>;expires=99999999999999999999\", "
                    "parsed: NAH(<sip:a@b.com>;expires=0)}]"}}},
        // RFC 3261 section 24.2, F1 and section 10.3 (several bindings).
        {"Contact",
         "<sip:alice@pc33.atlanta.com>",
         {{"value", "[{raw: \"<sip:alice@pc33.atlanta.com>\", parsed: "
                    "NAH(<sip:alice@pc33.atlanta.com>)}]"}}},
        {"Contact",
         "<sip:carol@chicago.com>;q=0.7;expires=3600, <mailto:carol@chicago.com>",
         {{"value", "[{raw: \"<sip:carol@chicago.com>;q=0.7;expires=3600\", "
                    "parsed: NAH(<sip:carol@chicago.com>;q=0.7;expires=3600)}]"}}},
        {"c_p_q", "q = 0.123", {{"value", "null"}, {"params", "{q: 0.123}"}}},
        {"c_p_expires", "Expires=007", {{"params", "{expires: 7}"}}},
        {"qvalue", "0", {{"value", "0.0"}}},
        {"qvalue", "0.", {{"value", "0.0"}}},
        {"qvalue", "0.5", {{"value", "0.5"}}},
        {"Call_ID",
         "f81d4fae-7dec-11d0-a765-00a0c91e6bf6@foo.bar.com",
         {{"value", "\"f81d4fae-7dec-11d0-a765-00a0c91e6bf6@foo.bar.com\""}}},
        {"Call_ID", "abc@", {{"value", "\"abc\""}}},
        {"Call_ID", "abc def", {{"value", "\"abc\""}}},
        {"Call_ID", "a84b4c76e66710", {{"value", "\"a84b4c76e66710\""}, {"call_id", "<unset>"}}},
        {"Allow_Events",
         "Presence.WinFo, refer",
         {{"value", "[\"presence.winfo\", [[\",\", \"refer\"]]]"}}},
    });
}

TEST(ContactRules, Rejected)
{
    // These rows confirm why some q parameters stay text in the table above: c_p_q wants a
    // lower-case q, and qvalue can only begin with 0. An address with a foreign scheme is an error
    // when it comes first, because the list needs at least one contact that parses.
    checkRejected({
        {"Contact", "", "Expected *, <, uri_scheme but found end of file"},
        {"Contact", "Bob sip:a@b.com", "Expected < but found ':'"},
        {"Contact", "<mailto:a@b.com>", "Expected uri_scheme but found 'm'"},
        {"c_p_q", "Q=0.5", "Expected q but found 'Q'"},
        {"qvalue", "1", "Expected 0 but found '1'"},
        {"Call_ID", "",
         "Expected !, %, ', (, ), *, +, -, ., /, :, <, >, ?, DQUOTE, [, \\, ], _, `, "
         "alphanum, {, }, ~ but found end of file"},
        {"Allow_Events", ".x", "Expected !, %, ', *, +, -, _, `, alphanum, ~ but found '.'"},
    });
}

} // namespace
