// Line ends, white space, tokens, words, quoted strings and the UTF-8 sequences allowed in
// quoted text, with the one-byte core rules they rest on.

#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"

namespace talvenet::rules {

using namespace g;

namespace {

GrammarValue matchedText(const Match &m)
{
    return m.text();
}

// The characters that may follow the first one in a token, besides alphanum.
ExprPtr tokenChar(bool withDot)
{
    if (withDot)
        return choice({ref("alphanum"), ch('-'), ch('.'), ch('!'), ch('%'), ch('*'), ch('_'),
                       ch('+'), ch('`'), ch('\''), ch('~')});
    return choice({ref("alphanum"), ch('-'), ch('!'), ch('%'), ch('*'), ch('_'), ch('+'), ch('`'),
                   ch('\''), ch('~')});
}

} // namespace

void defineLexicalRules(RuleSet &r)
{
    r.rule("CRLF", lit("\r\n")).lexeme();
    r.rule("DIGIT", range('0', '9')).memo().lexeme();
    r.rule("ALPHA", bytes({{'A', 'Z'}, {'a', 'z'}})).memo().lexeme();
    r.rule("HEXDIG", bytes({{'0', '9'}, {'A', 'F'}, {'a', 'f'}}));
    r.rule("SP", ch(' ')).memo().lexeme();
    r.rule("HTAB", ch('\t')).memo().lexeme();
    r.rule("DQUOTE", ch('"')).memo().lexeme();
    r.rule("WSP", choice({ref("SP"), ref("HTAB")})).memo();
    r.rule("alphanum", bytes({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}})).memo().lexeme();

    // A folded line end counts as white space only when a space or tab follows it.
    r.rule("LWS", seq({opt(seq({star(ref("WSP")), ref("CRLF")})), plus(ref("WSP"))}))
        .memo()
        .then([](const Match &) { return GrammarValue(" "); }, Reads::textOnly);
    r.rule("SWS", opt(ref("LWS")));
    r.rule("EQUAL", seq({ref("SWS"), ch('='), ref("SWS")}))
        .memo()
        .then([](const Match &) { return GrammarValue("="); }, Reads::textOnly);
    r.rule("SEMI", seq({ref("SWS"), ch(';'), ref("SWS")}))
        .memo()
        .then([](const Match &) { return GrammarValue(";"); }, Reads::textOnly);

    r.rule("token", plus(tokenChar(true))).memo().then(matchedText, Reads::textOnly);
    r.rule("token_nodot", plus(tokenChar(false))).memo().then(matchedText, Reads::textOnly);
    r.rule("word",
           plus(choice({ref("alphanum"), ch('-'), ch('.'), ch('!'),  ch('%'),  ch('*'),
                        ch('_'),         ch('+'), ch('`'), ch('\''), ch('~'),  ch('('),
                        ch(')'),         ch('<'), ch('>'), ch(':'),  ch('\\'), ref("DQUOTE"),
                        ch('/'),         ch('['), ch(']'), ch('?'),  ch('{'),  ch('}')})))
        .memo()
        .then(matchedText, Reads::textOnly);

    // The value keeps the leading white space, the quotes and every escape as written.
    r.rule("quoted_string", seq({ref("SWS"), ref("DQUOTE"),
                                 star(choice({ref("qdtext"), ref("quoted_pair")})), ref("DQUOTE")}))
        .memo()
        .then(matchedText, Reads::textOnly);
    r.rule("qdtext", choice({ref("LWS"), ch('!'), range(0x23, 0x5B), range(0x5D, 0x7E),
                             ref("UTF8_NONASCII")}))
        .memo();
    // The shape of a multi-byte character is checked here; its value is the list of its bytes.
    r.rule("UTF8_NONASCII",
           choice({seq({range(0xC0, 0xDF), ref("UTF8_CONT")}),
                   seq({range(0xE0, 0xEF), ref("UTF8_CONT"), ref("UTF8_CONT")}),
                   seq({range(0xF0, 0xF7), ref("UTF8_CONT"), ref("UTF8_CONT"), ref("UTF8_CONT")}),
                   seq({range(0xF8, 0xFB), ref("UTF8_CONT"), ref("UTF8_CONT"), ref("UTF8_CONT"),
                        ref("UTF8_CONT")}),
                   seq({range(0xFC, 0xFD), ref("UTF8_CONT"), ref("UTF8_CONT"), ref("UTF8_CONT"),
                        ref("UTF8_CONT"), ref("UTF8_CONT")})}))
        .memo();
    r.rule("UTF8_CONT", range(0x80, 0xBF)).memo().lexeme();
    // Line feed, carriage return and bytes above 127 cannot be escaped.
    r.rule("quoted_pair",
           seq({ch('\\'), choice({range(0x00, 0x09), range(0x0B, 0x0C), range(0x0E, 0x7F)})}))
        .memo()
        .lexeme();
}

} // namespace talvenet::rules
