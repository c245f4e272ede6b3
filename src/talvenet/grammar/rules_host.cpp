// Hosts: domain names, dotted IPv4 addresses, bracketed IPv6 references and, as a last resort,
// a run of token characters.

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"

namespace talvenet::rules {

using namespace g;

namespace {

std::string lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

// Stores the host in the record and returns the host result {"host_type", "host"}.
Action hostResult(const char *type, bool lowerCase)
{
    return [type, lowerCase](const Match &m) {
        std::string text = m.text();
        if (lowerCase)
            text = lowered(std::move(text));
        m.data().host = text;
        m.data().host_type = std::string(type);
        GrammarMap result;
        result.set("host_type", GrammarValue(type));
        result.set("host", GrammarValue(std::move(text)));
        return GrammarValue(std::move(result));
    };
}

ExprPtr labelTail()
{
    return star(choice({ref("alphanum"), ch('-'), ch('_')}));
}

ExprPtr group()
{
    return seq({ref("h16"), ch(':')});
}

ExprPtr groups(int n)
{
    return repeat(n, n, group());
}

// Up to n groups of ":" h16 before "::".
ExprPtr leading(int n)
{
    return repeat(0, n, seq({ch(':'), ref("h16")}));
}

} // namespace

void defineHostRules(RuleSet &r)
{
    r.rule("host",
           choice({ref("hostname"), ref("IPv4address"), ref("IPv6reference"), ref("hosttoken")}))
        .memo();

    // A label is taken with its dot only when a letter or digit follows the dot; otherwise the
    // last label is the top label and its dot the optional final one.
    r.rule("hostname", seq({star(seq({ref("domainlabel"), ch('.'),
                                      peek(byteSet({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}))})),
                            ref("toplabel"), opt(ch('.'))}))
        .memo()
        .then(hostResult("domain", true), Reads::textOnly);
    r.rule("domainlabel", seq({ref("alphanum"), labelTail()}));
    r.rule("toplabel", seq({ref("ALPHA"), labelTail()}));
    r.rule("hosttoken", ref("token_nodot")).then(hostResult("domain", false), Reads::textOnly);

    r.rule("IPv4address", seq({ref("dec_octet"), ch('.'), ref("dec_octet"), ch('.'),
                               ref("dec_octet"), ch('.'), ref("dec_octet")}))
        .memo()
        .then(hostResult("IPv4", false), Reads::textOnly);
    // The longest form first: at most three digits, at most 255, no leading zero.
    r.rule("dec_octet",
           choice({seq({lit("25"), range('0', '5')}), seq({ch('2'), range('0', '4'), ref("DIGIT")}),
                   seq({ch('1'), ref("DIGIT"), ref("DIGIT")}), seq({range('1', '9'), ref("DIGIT")}),
                   ref("DIGIT")}))
        .memo();

    r.rule("IPv6reference", seq({ch('['), ref("IPv6address"), ch(']')}))
        .memo()
        .then(hostResult("IPv6", false), Reads::textOnly);
    r.rule(
         "IPv6address",
         choice({seq({groups(6), ref("ls32")}), seq({lit("::"), groups(5), ref("ls32")}),
                 seq({lit("::"), groups(4), ref("ls32")}), seq({lit("::"), groups(3), ref("ls32")}),
                 seq({lit("::"), groups(2), ref("ls32")}),
                 seq({lit("::"), ref("h16"), ch(':'), ref("ls32")}), seq({lit("::"), ref("ls32")}),
                 seq({lit("::"), ref("h16")}), seq({ref("h16"), lit("::"), groups(4), ref("ls32")}),
                 seq({ref("h16"), leading(1), lit("::"), groups(3), ref("ls32")}),
                 seq({ref("h16"), leading(2), lit("::"), groups(2), ref("ls32")}),
                 seq({ref("h16"), leading(3), lit("::"), ref("h16"), ch(':'), ref("ls32")}),
                 seq({ref("h16"), leading(4), lit("::"), ref("ls32")}),
                 seq({ref("h16"), leading(5), lit("::"), ref("h16")}),
                 seq({ref("h16"), leading(6), lit("::")})}))
        .memo()
        .then(hostResult("IPv6", false), Reads::textOnly);
    r.rule("ls32", choice({seq({ref("h16"), ch(':'), ref("h16")}), ref("IPv4address")})).memo();
    r.rule("h16", seq({ref("HEXDIG"), opt(ref("HEXDIG")), opt(ref("HEXDIG")), opt(ref("HEXDIG"))}))
        .memo()
        .lexeme();
}

} // namespace talvenet::rules
