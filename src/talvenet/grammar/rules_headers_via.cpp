// The Via header value: one or more via-parms separated by commas.
#include "talvenet/grammar/rules_headers.h"
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::header_rules {

namespace {

GrammarValue none(const Match &)
{
    return GrammarValue();
}

} // namespace

void addViaRules(RuleSet &rules)
{
    using namespace g;

    // All via-parms of one line write into the same record: the last one's fields win.
    rules.rule("Via", seq({ref("via_param"), star(seq({ref("COMMA"), ref("via_param")}))}))
        .then(recordValue, Reads::textOnly);
    rules
        .rule("via_param", seq({ref("sent_protocol"), ref("LWS"), ref("sent_by"),
                                star(seq({ref("SEMI"), ref("via_params")}))}))
        .memo();
    rules.rule("via_params",
               choice({ref("via_ttl"), ref("via_maddr"), ref("via_received"), ref("via_branch"),
                       ref("response_port"), ref("contact_extension")}));
    rules.rule("via_ttl", seq({litAnyCase("ttl"), ref("EQUAL"), ref("ttl")}))
        .then(none, Reads::textOnly);
    rules.rule("via_maddr", seq({litAnyCase("maddr"), ref("EQUAL"), ref("host")}))
        .then(none, Reads::textOnly);
    rules
        .rule("via_received", seq({litAnyCase("received"), ref("EQUAL"),
                                   choice({ref("IPv4address"), ref("IPv6address")})}))
        .then(none, Reads::textOnly);
    rules.rule("via_branch", seq({litAnyCase("branch"), ref("EQUAL"), ref("token")}))
        .then([](const Match &m) {
            m.data().branch = m[2].str();
            return m[2];
        });
    // "rport=" may stand without digits; a bare "rport" is left to the generic parameter.
    rules
        .rule("response_port", seq({litAnyCase("rport"), ref("EQUAL"), repeat(0, 5, ref("DIGIT"))}))
        .then(none, Reads::textOnly);
    rules.rule("sent_protocol", seq({ref("protocol_name"), ref("SLASH"), ref("auth_param_name"),
                                     ref("SLASH"), ref("transport")}));
    rules.rule("protocol_name", choice({litAnyCase("SIP"), ref("token")})).then([](const Match &m) {
        m.data().protocol = m.value().str();
        return m.value();
    });
    rules
        .rule("transport", choice({litAnyCase("UDP"), litAnyCase("TCP"), litAnyCase("TLS"),
                                   litAnyCase("SCTP"), ref("other_transport")}))
        .then(none, Reads::textOnly);
    rules.rule("sent_by", seq({ref("via_host"), opt(seq({ref("COLON"), ref("via_port")}))}));
    // The sent-by host is kept as written (the host rules lower-case a name for themselves).
    rules.rule("via_host", choice({ref("IPv4address"), ref("IPv6reference"), ref("hostname")}))
        .then([](const Match &m) {
            m.data().host = m.text();
            return m.value();
        });
    rules.rule("via_port", repeat(0, 5, ref("DIGIT")))
        .then(
            [](const Match &m) {
                const std::int64_t port = decimalValue(m.text());
                m.data().port = port;
                return GrammarValue(port);
            },
            Reads::textOnly);
}

} // namespace talvenet::header_rules
