// Every name of the start-rule table runs and matches a typical text; and a seeded run of
// mutated header values never breaks the parser.
#include "sip_headers/probe.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using talvenet::CompiledGrammar;
using talvenet::GrammarParser;

// Maps each start rule to one text it has to accept. The keys must equal the grammar's start-rule
// names exactly; the first test below checks this in both directions, so a rule and its sample are
// added or removed together.
const std::map<std::string, std::string> &samples()
{
    // Built on the first call and shared afterwards, which keeps the iterators and references
    // taken by the test valid. The texts are made from C string literals, so a sample holding a
    // NUL byte would be cut short there and would need an explicit length.
    static const std::map<std::string, std::string> table = {
        // lexical
        {"CRLF", "\r\n"},
        {"DIGIT", "7"},
        {"ALPHA", "a"},
        {"HEXDIG", "F"},
        {"WSP", "\t"},
        {"OCTET", "\x01"},
        {"DQUOTE", "\""},
        {"SP", " "},
        {"HTAB", "\t"},
        {"alphanum", "Z"},
        {"reserved", ";"},
        {"unreserved", "~"},
        {"mark", "-"},
        {"escaped", "%4a"},
        {"LWS", " \r\n "},
        {"SWS", ""},
        {"HCOLON", " : "},
        {"TEXT_UTF8_TRIM", "Hello  world"},
        {"TEXT_UTF8char", "\xc3\xa9"},
        {"UTF8_NONASCII", "\xe2\x82\xac"},
        {"UTF8_CONT", "\x80"},
        {"LHEX", "a"},
        {"token", "abc"},
        {"token_nodot", "a-b"},
        {"separators", "@"},
        {"word", "a(b)c"},
        {"STAR", " * "},
        {"SLASH", "/"},
        {"EQUAL", " = "},
        {"LPAREN", "("},
        {"RPAREN", ")"},
        {"RAQUOT", "> "},
        {"LAQUOT", " <"},
        {"COMMA", ", "},
        {"SEMI", ";"},
        {"COLON", ":"},
        {"LDQUOT", " \""},
        {"RDQUOT", "\" "},
        {"comment", "(a (b) c)"},
        {"ctext", "a"},
        {"quoted_string", "\"a b\""},
        {"quoted_string_clean", "\"a\\\"b\""},
        {"qdtext", "a"},
        {"quoted_pair", "\\\""},
        // SIP URI
        {"SIP_URI_noparams", "sip:alice@atlanta.com"},
        {"SIP_URI", "sips:alice@atlanta.com;lr"},
        {"uri_scheme", "SIP"},
        {"uri_scheme_sips", "sips"},
        {"uri_scheme_sip", "sip"},
        {"userinfo", "alice:pw@"},
        {"user", "alice"},
        {"user_unreserved", "&"},
        {"password", "secret"},
        {"hostport", "atlanta.com:5060"},
        {"host", "atlanta.com"},
        {"hostname", "atlanta.com"},
        {"domainlabel", "atlanta"},
        {"toplabel", "com"},
        {"IPv6reference", "[2001:db8::1]"},
        {"IPv6address", "2001:db8::1"},
        {"h16", "db8"},
        {"ls32", "10.0.0.1"},
        {"IPv4address", "192.0.2.1"},
        {"dec_octet", "250"},
        {"port", "5060"},
        {"uri_parameters", ";transport=ws;lr"},
        {"uri_parameter", "transport=tcp"},
        {"transport_param", "transport=udp"},
        {"user_param", "user=phone"},
        {"method_param", "method=INVITE"},
        {"ttl_param", "ttl=5"},
        {"maddr_param", "maddr=192.0.2.1"},
        {"lr_param", "lr"},
        {"other_param", "ob"},
        {"pname", "ob"},
        {"pvalue", "x"},
        {"paramchar", "x"},
        {"param_unreserved", "["},
        {"headers", "?subject=x&priority=urgent"},
        {"header", "subject=x"},
        {"hname", "subject"},
        {"hvalue", "x"},
        {"hnv_unreserved", "["},
        // first line and generic URI
        {"Request_Response", "INVITE sip:bob@biloxi.com SIP/2.0"},
        {"Request_Line", "INVITE sip:bob@biloxi.com SIP/2.0"},
        {"Request_URI", "sip:bob@biloxi.com"},
        {"absoluteURI", "wss://pbx.example.com/ws"},
        {"hier_part", "//pbx.example.com/ws"},
        {"net_path", "//pbx.example.com/ws"},
        {"abs_path", "/ws"},
        {"opaque_part", "bob@biloxi.com"},
        {"uric", "a"},
        {"uric_no_slash", "a"},
        {"path_segments", "a/b"},
        {"segment", "a;b"},
        {"param", "b"},
        {"pchar", "a"},
        {"scheme", "wss"},
        {"authority", "pbx.example.com:8089"},
        {"srvr", "pbx.example.com:8089"},
        {"reg_name", "a$b"},
        {"query", "a=b"},
        {"SIP_Version", "SIP/2.0"},
        // methods and status line
        {"INVITEm", "INVITE"},
        {"ACKm", "ACK"},
        {"OPTIONSm", "OPTIONS"},
        {"BYEm", "BYE"},
        {"CANCELm", "CANCEL"},
        {"REGISTERm", "REGISTER"},
        {"SUBSCRIBEm", "SUBSCRIBE"},
        {"NOTIFYm", "NOTIFY"},
        {"REFERm", "REFER"},
        {"Method", "PUBLISH"},
        {"Status_Line", "SIP/2.0 200 OK"},
        {"Status_Code", "180"},
        {"extension_code", "299"},
        {"Reason_Phrase", "Session Progress"},
        // headers
        {"Allow_Events", "talk, refer"},
        {"Call_ID", "a84b4c76e66710@pc33.atlanta.com"},
        {"Contact", "<sip:alice@pc33.atlanta.com>;expires=60"},
        {"contact_param", "<sip:alice@pc33.atlanta.com>;q=0.5"},
        {"name_addr", "Alice <sip:alice@atlanta.com>"},
        {"display_name", "\"Alice\""},
        {"contact_params", "expires=60"},
        {"c_p_q", "q=0.5"},
        {"c_p_expires", "expires=60"},
        {"delta_seconds", "3600"},
        {"qvalue", "0.5"},
        {"generic_param", "x=y"},
        {"gen_value", "y"},
        {"Content_Disposition", "session;handling=optional"},
        {"disp_type", "render"},
        {"disp_param", "handling=optional"},
        {"handling_param", "handling=required"},
        {"Content_Encoding", "gzip"},
        {"Content_Length", "142"},
        {"Content_Type", "application/sdp"},
        {"media_type", "text/plain;charset=utf-8"},
        {"m_type", "application"},
        {"discrete_type", "audio"},
        {"composite_type", "multipart"},
        {"extension_token", "x-foo"},
        {"x_token", "x-foo"},
        {"m_subtype", "sdp"},
        {"m_parameter", "charset=utf-8"},
        {"m_value", "\"utf-8\""},
        {"CSeq", "1 REGISTER"},
        {"CSeq_value", "1"},
        {"Expires", "600"},
        {"Event", "presence;id=1"},
        {"event_type", "presence.winfo"},
        {"From", "<sip:alice@atlanta.com>;tag=88sja8x"},
        {"from_param", "tag=88sja8x"},
        {"tag_param", "tag=88sja8x"},
        {"Max_Forwards", "70"},
        {"Min_Expires", "60"},
        {"Name_Addr_Header", "Alice <sip:alice@atlanta.com>;x"},
        {"Proxy_Authenticate", "Digest realm=\"atlanta.com\", nonce=\"n\""},
        {"challenge", "Digest realm=\"atlanta.com\""},
        {"other_challenge", "Basic realm=\"r\""},
        {"auth_param", "realm=\"r\""},
        {"digest_cln", "nonce=\"n\""},
        {"realm", "realm=\"r\""},
        {"realm_value", "\"r\""},
        {"domain", "domain=\"sip:a.com /b\""},
        {"URI", "sip:a.com"},
        {"nonce", "nonce=\"n\""},
        {"nonce_value", "\"n\""},
        {"opaque", "opaque=\"o\""},
        {"stale", "stale=true"},
        {"algorithm", "algorithm=MD5"},
        {"qop_options", "qop=\"auth\""},
        {"qop_value", "auth"},
        {"Proxy_Require", "sec-agree"},
        {"Record_Route", "<sip:p1.example.com;lr>"},
        {"rec_route", "<sip:p1.example.com;lr>"},
        {"Reason", "Q.850;cause=16"},
        {"reason_param", "cause=16"},
        {"reason_cause", "cause=16"},
        {"Require", "100rel"},
        {"Route", "<sip:p1.example.com;lr>"},
        {"route_param", "<sip:p1.example.com;lr>"},
        {"Subscription_State", "terminated;reason=timeout"},
        {"substate_value", "active"},
        {"subexp_params", "expires=60"},
        {"event_reason_value", "giveup"},
        {"Subject", "Lunch"},
        {"Supported", "timer"},
        {"To", "<sip:bob@biloxi.com>;tag=x"},
        {"to_param", "tag=x"},
        {"Via", "SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bK1"},
        {"via_param", "SIP/2.0/WSS df7jal23ls0d.invalid"},
        {"via_params", "branch=z9hG4bK1"},
        {"via_ttl", "ttl=1"},
        {"via_maddr", "maddr=224.0.0.1"},
        {"via_received", "received=192.0.2.1"},
        {"via_branch", "branch=z9hG4bK1"},
        {"response_port", "rport=5060"},
        {"sent_protocol", "SIP/2.0/WSS"},
        {"protocol_name", "SIP"},
        {"transport", "WSS"},
        {"sent_by", "192.0.2.1:5060"},
        {"via_host", "192.0.2.1"},
        {"via_port", "5060"},
        {"ttl", "64"},
        {"WWW_Authenticate", "Digest realm=\"a\""},
        {"Session_Expires", "1800;refresher=uas"},
        {"s_e_expires", "1800"},
        {"s_e_params", "refresher=uas"},
        {"s_e_refresher", "refresher=uac"},
        {"extension_header", "X-Thing: yes"},
        {"header_value", "yes"},
        {"message_body", "v=0"},
        {"uuid_URI", "uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6"},
        {"uuid", "f81d4fae-7dec-11d0-a765-00a0c91e6bf6"},
        {"hex4", "a765"},
        {"hex8", "f81d4fae"},
        {"hex12", "00a0c91e6bf6"},
        {"Refer_To", "<sip:carol@chicago.com>"},
        {"Replaces", "a@b;to-tag=1;from-tag=2"},
        {"call_id", "a@b"},
        {"replaces_param", "early-only"},
        {"to_tag", "to-tag=1"},
        {"from_tag", "from-tag=2"},
        {"early_flag", "early-only"},
    };
    return table;
}

// The first loop proves that each start rule has a sample and accepts it, the second that each
// sample belongs to a start rule. Only success is checked here; the values that the rules produce
// are ignored.
TEST(StartRules, EveryStartRuleParsesATypicalText)
{
    const auto &names = CompiledGrammar::sip().startRuleNames();
    // Pins the size of the table, so a rule that appears or vanishes is noticed even if its sample
    // changes along with it. Update the number when the set of start rules changes on purpose.
    EXPECT_EQ(names.size(), 225u);
    std::set<std::string> seen;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        seen.insert(name);
        const auto it = samples().find(name);
        // This has to be an ASSERT because the iterator is dereferenced just below. A missing
        // sample therefore ends the whole test: later rules and the reverse check do not run until
        // it is added.
        ASSERT_NE(it, samples().end()) << "no sample text for start rule " << name;
        // A new parser for each rule keeps success and errors from carrying over from the rule
        // before.
        GrammarParser parser;
        parser.parse(it->second, name);
        // The streamed message is evaluated only when the check fails. It still tests for an empty
        // error list, since front() on an empty vector is undefined.
        EXPECT_TRUE(parser.success)
            << (parser.errors().empty() ? std::string() : parser.errors().front().message);
    }
    // The reverse direction: seen holds the names the loop above reached, so a sample left over
    // from a renamed or removed rule is reported here.
    for (const auto &[name, text] : samples())
        EXPECT_TRUE(seen.count(name)) << name << " has a sample but is no start rule";
}

// Mutations of valid header values: the parser must neither crash nor throw anything but the
// format error of a malformed UTF-8 text, must answer the same way twice, and must report its
// failure inside the text.
TEST(StartRules, SeededMutationsOfHeaderValuesStaySound)
{
    // A vector keeps the seeds in the written order. All of them draw from one random sequence, so
    // adding, moving or removing a seed changes the mutations of those that follow it and of all
    // later rounds.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"Via", "SIP/2.0/WSS 192.0.2.1:8443;branch=z9hG4bK776;rport;received=10.0.0.1"},
        {"Contact", "\"A\" <sip:a@b.com;transport=ws>;q=0.5;expires=60, sip:c@d.com;+x"},
        {"From", "\"Bob\" <sip:bob@[2001:db8::1]:5060>;tag=abc;x=\"q\""},
        {"To", "sip:bob@biloxi.com;tag=a6c85cf"},
        {"Record_Route", "<sip:p1.example.com;lr>, <sip:p2.example.com;lr>;x=1"},
        {"WWW_Authenticate", "Digest realm=\"a\", nonce=\"n\", qop=\"auth,auth-int\", stale=true"},
        {"Content_Type", "multipart/mixed;boundary=\"b 1\""},
        {"Refer_To", "<sip:b@c.com?Replaces=a%40b%3Bto-tag%3D1>;x"},
        {"Replaces", "a@b;to-tag=1;from-tag=2;early-only"},
        {"Session_Expires", "1800;refresher=uac;x"},
        {"Subscription_State", "terminated;reason=noresource;expires=5"},
        {"CSeq", "4711 INVITE"},
        {"Event", "presence.winfo;id=7"},
        {"Reason", "SIP;cause=200;text=\"done\""},
        {"Name_Addr_Header", "A B <sip:a@b.com>;p"},
    };
    // Mostly delimiters, quoting and white space, which move the boundaries between grammar parts.
    // The last three bytes disturb UTF-8: 0x80 is a continuation byte, 0xC3 starts a two-byte
    // sequence and 0xFF is never valid. A hex digit written straight after one of these escapes
    // would become part of it.
    const std::string alphabet = "<>;,=\"@:/\\ \t\r\n.*[]%0aZ\x80\xc3\xff";
    // The fixed seed makes a failure repeatable. The standard defines the output of mt19937
    // exactly, and the plain remainders below avoid the distribution classes, whose results may
    // differ between standard libraries.
    std::mt19937 random(20240611u);
    int successes = 0;
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        for (const auto &[rule, seed] : seeds) {
            std::string text = seed;
            // One to four edits: few enough that some texts still match, enough that others break.
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !text.empty(); ++e) {
                // The range includes text.size(), so an insertion can also append. For the 11
                // characters of "4711 INVITE", at runs from 0 to 11. Deleting and replacing skip
                // 11, so an edit may change nothing.
                const std::size_t at = random() % (text.size() + 1);
                // Drawn even when the edit turns out to be a deletion. Each edit thus takes three
                // numbers from the generator whatever its kind, and the draws stay in step.
                const char c = alphabet[random() % alphabet.size()];
                switch (random() % 3) {
                case 0:
                    text.insert(text.begin() + std::ptrdiff_t(at), c);
                    break;
                case 1:
                    if (at < text.size())
                        text.erase(at, 1);
                    break;
                default:
                    // At text.size() the string holds its terminator, and writing another
                    // character there is undefined, so this position is left alone.
                    if (at < text.size())
                        text[at] = c;
                    break;
                }
            }
            // A failed check prints the rule and the mutated text, which is all that is needed to
            // reproduce it alone. The bytes go out raw, so control characters may garble the line.
            SCOPED_TRACE(rule + " <- [" + text + "]");
            // Parses the current text once and reduces the outcome to one string: "failed",
            // "format exception" or the rendered value. A string value is rendered in quotes, so
            // it can't be mistaken for either of the fixed words. The error argument is written
            // only when the parse fails without throwing.
            auto run = [&](std::string &error) {
                // Created inside the lambda, so the second run starts without state from the first
                // and a difference can't be put down to a reused parser.
                GrammarParser parser;
                try {
                    const auto value = parser.parse(text, rule);
                    if (!parser.success) {
                        const auto errors = parser.errors();
                        // A failed parse reports exactly one error, the one whose message and
                        // position are checked here.
                        EXPECT_EQ(errors.size(), 1u);
                        if (!errors.empty()) {
                            EXPECT_GE(errors.front().position, 0);
                            // The upper bound is inclusive: a position equal to the text's size
                            // means that the input ended too early. The size is cast to int
                            // because the position is compared as a signed number.
                            EXPECT_LE(errors.front().position, int(text.size()));
                            error = errors.front().message;
                        }
                        return std::string("failed");
                    }
                    // Address lists hand back pieces of the text itself.
                    if ((rule == "Contact" || rule == "Record_Route") && value.isList()) {
                        // A star contact gives an empty list, so nothing is checked for it. Every
                        // other entry must be a map with a "raw" key, as the result of find is
                        // dereferenced unchecked.
                        for (const auto &entry : value.list()) {
                            // Finding raw unchanged in the text shows that it was cut from the
                            // input and not put together again from parsed parts. Normalised
                            // spacing or letter case would make the search fail.
                            const std::string &raw = entry.map().find("raw")->str();
                            EXPECT_NE(text.find(raw), std::string::npos) << raw;
                        }
                    }
                    // Rendering gives values of any kind a form that can be compared. A value that
                    // is the result record itself renders as DATA, so for such a rule the
                    // comparison covers the kind of outcome and not the record's fields.
                    return talvenet::testing::renderValue(value);
                } catch (const talvenet::FormatException &) {
                    return std::string("format exception");
                }
            };
            std::string firstError, secondError;
            const std::string first = run(firstError);
            const std::string second = run(secondError);
            // Compares the outcome or the rendered value, and the next check the message. If
            // neither run failed, both messages are still empty and compare equal.
            EXPECT_EQ(first, second);
            EXPECT_EQ(firstError, secondError);
            (first == "failed" ? failures : successes)++;
        }
    }
    // The mutations exercise both outcomes.
    EXPECT_GT(successes, 100);
    // Fifteen seeds over 150 rounds give 2250 texts, each counted once. Both floors of 100 lie far
    // below that, yet they catch a change after which nearly all texts match or nearly all fail,
    // when the checks above would cover one path only.
    EXPECT_GT(failures, 100);
}

} // namespace
