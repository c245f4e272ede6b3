// The first line of a SIP message (request line or status line) and the generic URI syntax
// that a Request-URI of another scheme, a digest domain or a WebSocket address is read with.

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"

namespace talvenet::rules {

using namespace g;

namespace {

// Makes the shared record the rule's value. The nested rules have already written their findings
// there, so callers pair it with Reads::textOnly.
GrammarValue record(const Match &m)
{
    return GrammarValue(m.parser().dataPtr());
}

} // namespace

void defineFirstLineRules(RuleSet &r)
{
    r.rule("Request_Response", choice({ref("Status_Line"), ref("Request_Line")}))
        .then(record, Reads::textOnly);
    r.rule("Request_Line",
           seq({ref("Method"), ref("SP"), ref("Request_URI"), ref("SP"), ref("SIP_Version")}))
        .then(record, Reads::textOnly);
    r.rule("Request_URI", choice({ref("SIP_URI"), ref("absoluteURI")}));
    r.rule("SIP_Version",
           seq({litAnyCase("SIP"), ch('/'), plus(ref("DIGIT")), ch('.'), plus(ref("DIGIT"))}))
        .memo();
    r.rule("Status_Line", seq({ref("SIP_Version"), ref("SP"), ref("Status_Code"), ref("SP"),
                               ref("Reason_Phrase")}))
        .then(record, Reads::textOnly);
    r.rule("Status_Code", ref("extension_code"))
        .then(
            [](const Match &m) {
                // extension_code guarantees exactly three digits, so the result lies between 0 and
                // 999.
                const std::int64_t code = GrammarParser::parseInt(m.text());
                m.data().status_code = code;
                return GrammarValue(code);
            },
            Reads::textOnly);
    r.rule("extension_code", repeat(3, 3, ref("DIGIT")));
    // The star also matches nothing, so "SIP/2.0 200 " records an empty phrase rather than none.
    r.rule("Reason_Phrase",
           star(choice({ref("reserved"), ref("unreserved"), ref("escaped"), ref("UTF8_NONASCII"),
                        ref("UTF8_CONT"), ref("SP"), ref("HTAB")})))
        .then(
            [](const Match &m) {
                std::string text = m.text();
                m.data().reason_phrase = text;
                return GrammarValue(std::move(text));
            },
            Reads::textOnly);
}

void defineGenericUriRules(RuleSet &r)
{
    // A "/" after the colon selects hier_part; "tel:123" fails there and is read as opaque_part.
    r.rule("absoluteURI",
           seq({ref("scheme"), ch(':'), choice({ref("hier_part"), ref("opaque_part")})}))
        .memo()
        .then(record, Reads::textOnly);
    // net_path goes first: abs_path allows empty segments and would take "//host/x" as a path,
    // losing the authority.
    r.rule("hier_part",
           seq({choice({ref("net_path"), ref("abs_path")}), opt(seq({ch('?'), ref("query")}))}));
    r.rule("net_path", seq({lit("//"), ref("authority"), opt(ref("abs_path"))}));
    r.rule("abs_path", seq({ch('/'), ref("path_segments")})).memo();
    r.rule("opaque_part", seq({ref("uric_no_slash"), star(ref("uric"))}));
    r.rule("uric", choice({ref("reserved"), ref("unreserved"), ref("escaped")})).memo();
    // Like uric but without "/", so an opaque part cannot begin like a path.
    r.rule("uric_no_slash", choice({ref("unreserved"), ref("escaped"), ch(';'), ch('?'), ch(':'),
                                    ch('@'), ch('&'), ch('='), ch('+'), ch('$'), ch(',')}));
    r.rule("path_segments", seq({ref("segment"), star(seq({ch('/'), ref("segment")}))}));
    // Both loops may match nothing, so empty segments are legal. pchar excludes ";", which ends
    // one param and starts the next: "a;b;c" is the pchar "a" with params "b" and "c".
    r.rule("segment", seq({star(ref("pchar")), star(seq({ch(';'), ref("param")}))}));
    r.rule("param", star(ref("pchar")));
    r.rule("pchar", choice({ref("unreserved"), ref("escaped"), ch(':'), ch('@'), ch('&'), ch('='),
                            ch('+'), ch('$'), ch(',')}))
        .memo();
    r.rule("scheme", seq({ref("ALPHA"),
                          star(choice({ref("ALPHA"), ref("DIGIT"), ch('+'), ch('-'), ch('.')}))}))
        .then([](const Match &m) {
            m.data().scheme = m.text();
            return m.value();
        });
    // The user part needs userinfo (which ends in "@") and one more "@"; with a single "@" the
    // text before it is read as the host.
    r.rule("authority", ref("srvr"));
    r.rule("srvr", opt(seq({opt(seq({ref("userinfo"), ch('@')})), ref("hostport")})));
    r.rule("reg_name", plus(choice({ref("unreserved"), ref("escaped"), ch('$'), ch(','), ch(';'),
                                    ch(':'), ch('@'), ch('&'), ch('='), ch('+')})));
    r.rule("query", star(ref("uric")));
    r.rule("reserved", anyOf(";/?:@&=+$,")).memo().lexeme();
}

} // namespace talvenet::rules
