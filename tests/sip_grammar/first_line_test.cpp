/*
 * Runs the grammar engine on start lines and generic URIs, and checks both what it accepts and
 * what it stores. Each run gives an outcome with the rule's value, a record of fields that the
 * rules fill while they match, the cursor where reading stopped, and the error if there was one. A
 * rule may match just the beginning of a text, so success alone does not mean that all of it was
 * read. One test looks into the compiled grammar itself, at the names a rule can expect first and
 * at the table that picks alternatives by the next byte. The torture tests apply the same checks
 * to a corpus of unusual messages.
 */
#include "sip_grammar/grammar_test_util.h"

#include "talvenet/enums.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/uri.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

TEST(FirstLine, StatusLines)
{
    const Outcome ringing = run("SIP/2.0 180 Ringing", "Request_Response");
    ASSERT_TRUE(ringing.success);
    // A matched first line has the record itself as its value, not a list of its parts.
    EXPECT_TRUE(ringing.value.isParsedData());
    EXPECT_EQ(ringing.value.parsedData(), ringing.data);
    EXPECT_EQ(ringing.data->status_code, 180);
    EXPECT_EQ(ringing.data->reason_phrase, "Ringing");
    // The request fields stay unset, which lets a reader of the record tell a response from a
    // request.
    EXPECT_FALSE(ringing.data->method_text);
    EXPECT_FALSE(ringing.data->uri);

    // The space after the code is required even when the phrase is empty: "100 " matches with an
    // empty phrase, "100" does not.
    const Outcome empty = run("SIP/2.0 100 ", "Request_Response");
    ASSERT_TRUE(empty.success);
    EXPECT_EQ(empty.data->reason_phrase, "");
    EXPECT_FALSE(run("SIP/2.0 100", "Request_Response").success);
    // The code has exactly three digits. "10 x" has a space where the third digit belongs, and
    // "1000 x" has a digit where the space belongs.
    EXPECT_FALSE(run("SIP/2.0 10 x", "Status_Line").success);
    EXPECT_FALSE(run("SIP/2.0 1000 x", "Status_Line").success);
    // This number is 2^32 + 5, so squeezed into 32 bits it would become 5. The three-digit rule
    // rejects it first: after 429 comes another digit instead of a space.
    EXPECT_FALSE(
        run("SIP/2.0 4294967301 better not break the receiver", "Request_Response").success);

    // The protocol name matches in either case, and both version numbers may have several digits.
    const Outcome lower = run("sip/12.345 486 Busy Here", "Status_Line");
    ASSERT_TRUE(lower.success);
    EXPECT_EQ(lower.data->status_code, 486);
    EXPECT_EQ(lower.data->reason_phrase, "Busy Here");

    // Escapes are checked for form but kept as written; "%25" does not become "%".
    EXPECT_EQ(run("SIP/2.0 200 50%25 done", "Status_Line").data->reason_phrase, "50%25 done");
    EXPECT_EQ(run("SIP/2.0 200 \xC5\xBC\xC3\xB3\xC5\x82w", "Status_Line").data->reason_phrase,
              "\xC5\xBC\xC3\xB3\xC5\x82w");
    // A double quote cannot be part of the phrase. The phrase ends before it, trailing space
    // included, and the line still matches because the rest is ignored.
    EXPECT_EQ(run("SIP/2.0 200 say \"hi\"", "Status_Line").data->reason_phrase, "say ");
    // A percent sign needs two hex digits after it, so "%zz" ends the phrase after "a".
    EXPECT_EQ(run("SIP/2.0 200 a%zz", "Status_Line").data->reason_phrase, "a");
}

TEST(FirstLine, ReasonPhraseWithBrokenUtf8EndsTheParse)
{
    CapturedOutput out;
    // The byte 0x80 is a UTF-8 continuation byte without a lead byte. An empty phrase would be a
    // valid match, so the exception shows that bad UTF-8 is not treated as the mere end of the
    // phrase.
    EXPECT_THROW(Grammar::parse("SIP/2.0 200 \x80", "Status_Line"), FormatException);
    // 0xF8 opens a five-byte sequence, a length that standard UTF-8 does not allow, although its
    // continuation bytes are in order.
    EXPECT_THROW(Grammar::parse("SIP/2.0 200 \xF8\x88\x80\x80\x80", "Status_Line"),
                 FormatException);
}

TEST(FirstLine, StatusLineParts)
{
    // A rule starts at the first byte and does not search ahead for a place where it fits.
    EXPECT_EQ(run("SIP/2.0 404 x", "Status_Code").success, false);
    const Outcome code = run("404", "Status_Code");
    // The number is both returned and stored in the record.
    EXPECT_EQ(code.value, GrammarValue(404));
    EXPECT_EQ(code.data->status_code, 404);
    // Read through this rule, the same digits come back as a list of one-character strings; it is
    // Status_Code that turns them into a number.
    EXPECT_EQ(run("404", "extension_code").value,
              GrammarValue(GrammarList{GrammarValue("4"), GrammarValue("0"), GrammarValue("4")}));
    // The text has "sip" but the value has "SIP": a literal yields the grammar's spelling, not the
    // input's. The version numbers are nested lists because each can have more than one digit.
    const Outcome version = run("sip/2.0", "SIP_Version");
    EXPECT_EQ(version.value, GrammarValue(GrammarList{
                                 GrammarValue("SIP"), GrammarValue("/"),
                                 GrammarValue(GrammarList{GrammarValue("2")}), GrammarValue("."),
                                 GrammarValue(GrammarList{GrammarValue("0")})}));
    // Matching nothing gives an empty string here, not a null value.
    EXPECT_EQ(run("", "Reason_Phrase").value, GrammarValue(""));
}

TEST(FirstLine, RequestLines)
{
    const Outcome invite = run("INVITE sip:bob@192.0.2.4 SIP/2.0", "Request_Response");
    ASSERT_TRUE(invite.success);
    EXPECT_EQ(invite.data->method_text, "INVITE");
    EXPECT_EQ(invite.data->method(), SipMethod::INVITE);
    ASSERT_TRUE(invite.data->uri);
    EXPECT_EQ(invite.data->uri->host(), "192.0.2.4");
    EXPECT_FALSE(invite.data->status_code);

    // An upper-case scheme is stored in lower case, so the two URIs compare equal.
    const Outcome upper = run("INVITE SIP:bob@192.0.2.4 SIP/2.0", "Request_Response");
    ASSERT_TRUE(upper.success);
    EXPECT_EQ(*upper.data->uri, *invite.data->uri);
    EXPECT_EQ(upper.data->uri->scheme(), "sip");

    // A scheme other than SIP is accepted, but the record gets just the scheme and no URI object.
    // Code that handles requests must not take a successful parse as proof that uri is set.
    const Outcome tel = run("INVITE tel:+1234 SIP/2.0", "Request_Response");
    ASSERT_TRUE(tel.success);
    EXPECT_EQ(tel.data->scheme, "tel");
    EXPECT_FALSE(tel.data->uri);

    // PUBLISH is not among the grammar's method literals and is read as a plain token: the text is
    // kept and method() is empty.
    const Outcome ext = run("PUBLISH sip:a@h SIP/2.0", "Request_Response");
    ASSERT_TRUE(ext.success);
    EXPECT_EQ(ext.data->method_text, "PUBLISH");
    EXPECT_FALSE(ext.data->method());
    EXPECT_EQ(run("invite sip:a@h SIP/2.0", "Request_Line").data->method(), SipMethod::INVITE);

    const Outcome sub = run("SUBSCRIBE sip:a@h SIP/2.0", "Request_Response");
    ASSERT_TRUE(sub.success);
    EXPECT_EQ(sub.data->method(), SipMethod::SUBSCRIBE);

    EXPECT_TRUE(run("BYE sip:a@h SIP/2.0 trailing junk", "Request_Response").success);
    // The separator must be a space; a tab is refused.
    EXPECT_FALSE(run("INVITE\tsip:a@h SIP/2.0", "Request_Response").success);
    EXPECT_FALSE(run("INVITE sip:a@h", "Request_Response").success);
    // The literal 'INVITE' matches first and the choice does not return to the longer token, so
    // the parse fails at "X". An unknown method passes as a token only if no literal is a prefix
    // of it, as with PUBLISH above.
    EXPECT_FALSE(run("INVITEX sip:a@h SIP/2.0", "Request_Response").success);

    // At the start both kinds of line are still possible, so the message merges their names: SIP
    // from the status line, the others from the method. The names are in byte order, which puts
    // the quoted literals after the lone apostrophe.
    const Outcome empty = run("", "Request_Response");
    EXPECT_FALSE(empty.success);
    EXPECT_EQ(empty.message(),
              "Expected !, %, ', 'ACK', 'BYE', 'CANCEL', 'INVITE', 'NOTIFY', 'OPTIONS', 'REFER', "
              "'REGISTER', 'SUBSCRIBE', *, +, -, ., SIP, _, `, alphanum, ~ but found end of file");
}

TEST(FirstLine, RequestUriValues)
{
    const Outcome sip = run("sip:a@h", "Request_URI");
    ASSERT_TRUE(sip.success);
    EXPECT_TRUE(sip.value.isList()); // the URI's parts; the URI itself is in the record
    EXPECT_TRUE(sip.data->uri);
    // The generic form gives the record as its value, where a SIP URI gives a list; this tells
    // which alternative matched.
    const Outcome other = run("mailto:a@h", "Request_URI");
    ASSERT_TRUE(other.success);
    EXPECT_TRUE(other.value.isParsedData());
    // "sipx:" is no SIP URI; the generic form takes it.
    const Outcome sipx = run("sipx:foo", "Request_URI");
    ASSERT_TRUE(sipx.success);
    EXPECT_EQ(sipx.data->scheme, "sipx");
    // A digit cannot begin a scheme, so both alternatives fail at the first byte and each adds a
    // name to the message.
    EXPECT_EQ(run("1abc", "Request_URI").message(), "Expected ALPHA, uri_scheme but found '1'");
}

TEST(FirstLine, ExpectedNames)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    const auto methods = names({"!",          "%",           "'",        "'ACK'",     "'BYE'",
                                "'CANCEL'",   "'INVITE'",    "'NOTIFY'", "'OPTIONS'", "'REFER'",
                                "'REGISTER'", "'SUBSCRIBE'", "*",        "+",         "-",
                                ".",          "_",           "`",        "alphanum",  "~"});
    // A request line begins with its method, so it expects the same names as the method rule of
    // CSeq.
    EXPECT_EQ(g.expectedNames("Request_Line"), methods);
    EXPECT_EQ(g.expectedNames("CSeq_method"), methods);
    EXPECT_EQ(g.expectedNames("Request_Response"),
              names({"!",        "%",        "'",         "'ACK'",   "'BYE'",      "'CANCEL'",
                     "'INVITE'", "'NOTIFY'", "'OPTIONS'", "'REFER'", "'REGISTER'", "'SUBSCRIBE'",
                     "*",        "+",        "-",         ".",       "SIP",        "_",
                     "`",        "alphanum", "~"}));
    EXPECT_EQ(g.expectedNames("Request_URI"), names({"ALPHA", "uri_scheme"}));
    EXPECT_EQ(g.expectedNames("SIP_Version"), names({"SIP"}));
    EXPECT_EQ(g.expectedNames("Status_Line"), names({"SIP"}));
    EXPECT_EQ(g.expectedNames("Status_Code"), names({"DIGIT"}));
    // The phrase may be empty, so there is nothing it must find first.
    EXPECT_EQ(g.expectedNames("Reason_Phrase"), names({}));
    // The table maps the next byte to a state, and the state to the alternatives worth trying, in
    // order. Here 0 is the status line and 1 the request line.
    const DispatchTable *t = g.choiceDispatch("Request_Response", 0);
    ASSERT_NE(t, nullptr);
    // An "S" can begin "SIP/" as well as a method such as SUBSCRIBE, so both remain, and the
    // status line is tried first.
    EXPECT_EQ(t->alternatives[t->stateOf['S']], (std::vector<std::uint16_t>{0, 1}));
    // Literals ignore case, so the lower-case letter must lead to the same alternatives; otherwise
    // "sip/2.0" would not be tried as a status line.
    EXPECT_EQ(t->alternatives[t->stateOf['s']], (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(t->alternatives[t->stateOf['I']], (std::vector<std::uint16_t>{1}));
    // No alternative can begin with a space, so the list is empty.
    EXPECT_EQ(t->alternatives[t->stateOf[' ']], (std::vector<std::uint16_t>{}));
}

TEST(GenericUri, WebSocketAddresses)
{
    const Outcome wss = run("wss://pbx.example.com:8089/ws", "absoluteURI");
    ASSERT_TRUE(wss.success);
    EXPECT_TRUE(wss.value.isParsedData());
    EXPECT_EQ(wss.data->scheme, "wss");
    EXPECT_EQ(wss.data->host, "pbx.example.com");
    EXPECT_EQ(wss.data->host_type, "domain");
    EXPECT_EQ(wss.data->port, 8089);

    // The scheme keeps its spelling here while the host is lowered, so code that compares schemes
    // from this record has to allow for case.
    const Outcome caps = run("WSS://PBX.Example.COM:8089/ws", "absoluteURI");
    EXPECT_EQ(caps.data->scheme, "WSS");
    EXPECT_EQ(caps.data->host, "pbx.example.com");

    const Outcome v4 = run("ws://192.0.2.7/sip", "absoluteURI");
    EXPECT_EQ(v4.data->host, "192.0.2.7");
    EXPECT_EQ(v4.data->host_type, "IPv4");
    // A port missing from the text stays unset; no default for the scheme is filled in.
    EXPECT_FALSE(v4.data->port);

    // The part after the slashes may be empty. The match succeeds without a host, so success does
    // not imply that host is set.
    const Outcome bare = run("ws://", "absoluteURI");
    ASSERT_TRUE(bare.success);
    EXPECT_EQ(bare.data->scheme, "ws");
    EXPECT_FALSE(bare.data->host);

    // One "@" is not enough for the user part: the user text is read as the host.
    const Outcome user = run("wss://alice@pbx.example.com/ws", "absoluteURI");
    ASSERT_TRUE(user.success);
    EXPECT_EQ(user.cursor, 11);
    EXPECT_EQ(user.data->host, "alice");
    EXPECT_FALSE(user.data->port);
    // The name is in both fields: the attempt to read a user part stored it before the same text
    // was read as the host.
    EXPECT_EQ(user.data->user, "alice");

    // The brackets stay part of the host, and only the colon after them introduces the port.
    const Outcome v6 = run("wss://[2001:db8::1]:443/", "absoluteURI");
    EXPECT_EQ(v6.data->host, "[2001:db8::1]");
    EXPECT_EQ(v6.data->port, 443);
}

TEST(GenericUri, OtherForms)
{
    const Outcome urn = run("urn:ietf:params", "absoluteURI");
    ASSERT_TRUE(urn.success);
    EXPECT_EQ(urn.cursor, 15);
    // At least one character must follow the colon.
    EXPECT_FALSE(run("urn:", "absoluteURI").success);
    EXPECT_FALSE(run("1ab:x", "absoluteURI").success);
    const Outcome q = run("http://h/a%20b;p=1/c?x=%41&y", "absoluteURI");
    ASSERT_TRUE(q.success);
    // 28 is the length of the whole text, so the escape, the path parameter, the second segment
    // and the query were all consumed.
    EXPECT_EQ(q.cursor, 28);
    // With or without a slash after the colon, the text is read to its end.
    EXPECT_EQ(run("x:/a/b", "absoluteURI").cursor, 6);
    EXPECT_EQ(run("x:a/b", "absoluteURI").cursor, 5);
    EXPECT_EQ(run(" x:a", "absoluteURI").message(), "Expected ALPHA but found ' '");
    EXPECT_EQ(run("", "absoluteURI").message(), "Expected ALPHA but found end of file");
    EXPECT_EQ(run("x:", "absoluteURI").message(),
              "Expected $, &, '%', +, ,, /, //, :, ;, =, ?, @, alphanum, mark but found end of "
              "file");
    EXPECT_EQ(run("%41", "uric").value, GrammarValue("%41"));
    EXPECT_EQ(run("a;b=c@d", "reg_name").cursor, 7);
    EXPECT_TRUE(run("", "query").success);
    // Empty text matches this rule with a null value, unlike the empty string that Reason_Phrase
    // gives.
    EXPECT_TRUE(run("", "srvr").value.isNull());
    // With two "@" signs the user part is complete, so the host and port after it are reached.
    EXPECT_EQ(run("a@@h:5", "srvr").data->port, 5);
    EXPECT_EQ(run("a@@h:5", "srvr").data->user, "a");
    EXPECT_EQ(run(";", "reserved").value, GrammarValue(";"));
    // A mismatch here is reported under the rule's own name and not as a list of the characters it
    // takes.
    EXPECT_EQ(run("x", "reserved").message(), "Expected reserved but found 'x'");
}

// The first line of every torture message: the ones with a broken first line fail, all
// others are read (also those the RFCs reject for other reasons).
TEST(FirstLine, TortureMessages)
{
    // The match is by file name and works both ways: a listed line that starts to parse fails the
    // test, as does an unlisted one that stops parsing. A new message with a broken first line
    // needs an entry here.
    const std::set<std::string> failing = {"rfc4475-ltgtruri.sip",
                                           "rfc4475-lwsruri.sip",
                                           "rfc4475-lwsstart.sip",
                                           "rfc4475-bigcode.sip",
                                           "rfc4475-test.sip",
                                           "rfc5118-ipv6-bad.sip",
                                           "rfc5118-ipv6-bug-abnf-3-colons.sip"};
    int seen = 0;
    for (const auto &[name, line] : tortureFirstLines()) {
        const Outcome o = run(line, "Request_Response");
        EXPECT_EQ(o.success, !failing.count(name)) << name << ": " << line;
        ++seen;
    }
    // A missing or empty corpus would leave the loop with nothing to check; this floor makes that
    // a failure.
    EXPECT_GE(seen, 60);
}

TEST(FirstLine, TortureUris)
{
    struct Case
    {
        const char *line;
        const char *host;
        // Empty means that the URI must have no port at all.
        std::optional<int> port;
    };
    // The first three lines show where a port begins. Inside the brackets ":5070" is one more
    // group of the address; after the closing bracket it is the port.
    for (const Case &c :
         {Case{"REGISTER sip:[2001:db8::10] SIP/2.0", "[2001:db8::10]", std::nullopt},
          Case{"REGISTER sip:[2001:db8::10:5070] SIP/2.0", "[2001:db8::10:5070]", std::nullopt},
          Case{"REGISTER sip:[2001:db8::10]:5070 SIP/2.0", "[2001:db8::10]", 5070},
          Case{"OPTIONS sip:user@[2001:db8::192.0.2.1] SIP/2.0", "[2001:db8::192.0.2.1]",
               std::nullopt}}) {
        const Outcome o = run(c.line, "Request_Response");
        ASSERT_TRUE(o.success) << c.line;
        ASSERT_TRUE(o.data->uri) << c.line;
        EXPECT_EQ(o.data->uri->host(), c.host);
        EXPECT_EQ(o.data->uri->port(), c.port);
    }
    // "%47" and "%45" stand for G and E, but a percent sign is an ordinary token character here.
    // The name is kept as written and is not recognised as REGISTER.
    const Outcome esc = run("RE%47IST%45R sip:registrar.example.com SIP/2.0", "Request_Response");
    ASSERT_TRUE(esc.success);
    EXPECT_EQ(esc.data->method_text, "RE%47IST%45R");
    EXPECT_FALSE(esc.data->method());
    const Outcome unk =
        run("OPTIONS nobodyKnowsThisScheme:totallyopaquecontent SIP/2.0", "Request_Response");
    ASSERT_TRUE(unk.success);
    EXPECT_FALSE(unk.data->uri);
    // The generic form fills in the port although no URI object is built, so a port in the record
    // does not mean that uri is set.
    const Outcome novel = run("OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0", "Request_Response");
    ASSERT_TRUE(novel.success);
    EXPECT_FALSE(novel.data->uri);
    EXPECT_EQ(novel.data->port, 3002);
}

} // namespace
} // namespace talvenet::testing
