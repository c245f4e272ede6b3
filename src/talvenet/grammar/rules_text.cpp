// Separators with optional white space around them, single-character classes, UTF-8 text,
// quoted strings without their quotes, comments, and two one-line wrappers.

#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"

namespace talvenet::rules {

using namespace g;

namespace {

Action constant(const char *text)
{
    return [text](const Match &) { return GrammarValue(text); };
}

// SWS c SWS, returning c whatever white space was consumed.
ExprPtr spaced(char c)
{
    return seq({ref("SWS"), ch(c), ref("SWS")});
}

// The text between the quotes of a matched quoted string, each quoted pair standing for the
// character it escapes.
GrammarValue unquoted(const Match &m)
{
    const std::string text = m.text();
    const std::size_t open = text.find('"');
    std::string out;
    if (open == std::string::npos || text.size() < open + 2)
        return GrammarValue(out);
    const std::size_t close = text.size() - 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (text[i] == '\\' && i + 1 < close)
            ++i;
        out += text[i];
    }
    return GrammarValue(std::move(out));
}

} // namespace

void defineTextRules(RuleSet &r)
{
    r.rule("HCOLON", seq({star(choice({ref("SP"), ref("HTAB")})), ch(':'), ref("SWS")}))
        .then(constant(":"), Reads::textOnly);
    r.rule("COLON", spaced(':')).then(constant(":"), Reads::textOnly);
    r.rule("COMMA", spaced(',')).memo().then(constant(","), Reads::textOnly);
    r.rule("SLASH", spaced('/')).memo().then(constant("/"), Reads::textOnly);
    r.rule("STAR", spaced('*')).then(constant("*"), Reads::textOnly);
    r.rule("LPAREN", spaced('(')).then(constant("("), Reads::textOnly);
    r.rule("RPAREN", spaced(')')).then(constant(")"));
    r.rule("LDQUOT", seq({ref("SWS"), ref("DQUOTE")})).memo().then(constant("\""), Reads::textOnly);
    r.rule("RDQUOT", seq({ref("DQUOTE"), ref("SWS")})).memo().then(constant("\""), Reads::textOnly);

    r.rule("separators", choice({ch('('), ch(')'), ch('<'), ch('>'), ch('@'), ch(','), ch(';'),
                                 ch(':'), ch('\\'), ref("DQUOTE"), ch('/'), ch('['), ch(']'),
                                 ch('?'), ch('='), ch('{'), ch('}'), ref("SP"), ref("HTAB")}));
    r.rule("LHEX", choice({ref("DIGIT"), range(0x61, 0x66)}));
    r.rule("OCTET", range(0x00, 0xFF)).lexeme();

    r.rule("TEXT_UTF8char", choice({range(0x21, 0x7E), ref("UTF8_NONASCII")})).memo();
    // White space is taken only when more text follows it, so the value is trimmed.
    r.rule("TEXT_UTF8_TRIM",
           seq({plus(ref("TEXT_UTF8char")), star(seq({star(ref("LWS")), ref("TEXT_UTF8char")}))}))
        .then([](const Match &m) { return GrammarValue(m.text()); }, Reads::textOnly);
    r.rule("quoted_string_clean",
           seq({ref("SWS"), ref("DQUOTE"), star(choice({ref("qdtext"), ref("quoted_pair")})),
                ref("DQUOTE")}))
        .memo()
        .then(unquoted, Reads::textOnly);

    r.rule("ctext", choice({range(0x21, 0x27), range(0x2A, 0x5B), range(0x5D, 0x7E),
                            ref("UTF8_NONASCII"), ref("LWS")}));
    // Comments nest; a peer's flood of "(" ends in a failed rule instead of a deep recursion.
    r.rule("comment",
           seq({ref("LPAREN"), star(choice({ref("ctext"), ref("quoted_pair"), ref("comment")})),
                ref("RPAREN")}))
        .nestingLimit(64);

    r.rule("CSeq_method", ref("Method"));
    r.rule("content_coding", ref("token")).memo();
}

} // namespace talvenet::rules
