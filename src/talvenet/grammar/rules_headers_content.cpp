// Content-Type, Content-Length, Content-Encoding and Content-Disposition.
#include "talvenet/grammar/rules_headers.h"
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::header_rules {

// Rules name each other before they are defined here, as media_type does with m_type, so the order
// of registration in this function carries no meaning. The order inside a choice does: the first
// alternative that matches wins.
void addContentRules(RuleSet &rules)
{
    using namespace g;

    // The media type is handed back exactly as written, parameters and blanks included.
    rules.rule("Content_Type", ref("media_type"))
        .then([](const Match &m) { return GrammarValue(m.text()); }, Reads::textOnly);
    rules.rule("media_type", seq({ref("m_type"), ref("SLASH"), ref("m_subtype"),
                                  star(seq({ref("SEMI"), ref("m_parameter")}))}));
    rules.rule("m_type", choice({ref("discrete_type"), ref("composite_type")}));
    // extension_token stands last because it takes an arbitrary token, and placed earlier it would
    // hide the known names.
    rules.rule(
        "discrete_type",
        choice({litAnyCase("text"), litAnyCase("image"), litAnyCase("audio"), litAnyCase("video"),
                litAnyCase("application"), litAnyCase("message"), ref("extension_token")}));
    rules.rule("composite_type",
               choice({litAnyCase("message"), litAnyCase("multipart"), ref("extension_token")}));
    rules.rule("extension_token", choice({ref("auth_param_name"), ref("x_token")})).memo();
    rules.rule("x_token", seq({litAnyCase("x-"), ref("token")}));
    rules.rule("m_subtype", choice({ref("extension_token"), ref("auth_param_name")}));
    rules.rule("m_parameter", seq({ref("auth_param_name"), ref("EQUAL"), ref("m_value")}));
    // The two forms cannot be confused, since a token has no double quote: charset=utf-8 is read
    // as a token, charset="utf-8" as a quoted_string.
    rules.rule("m_value", choice({ref("token"), ref("quoted_string")}));

    // At least one digit is required, so an empty value fails to match instead of reading as 0;
    // "349" gives the integer 349.
    rules.rule("Content_Length", plus(ref("DIGIT")))
        .then([](const Match &m) { return GrammarValue(decimalValue(m.text())); }, Reads::textOnly);
    rules.rule("Content_Encoding",
               seq({ref("content_coding"), star(seq({ref("COMMA"), ref("content_coding")}))}));

    rules.rule("Content_Disposition",
               seq({ref("disp_type"), star(seq({ref("SEMI"), ref("disp_param")}))}));
    rules.rule("disp_type", choice({litAnyCase("render"), litAnyCase("session"), litAnyCase("icon"),
                                    litAnyCase("alert"), ref("auth_param_name")}));
    // handling_param is tried first, so in "session;handling=optional" the parameter does not
    // reach generic_param.
    rules.rule("disp_param", choice({ref("handling_param"), ref("generic_param")}));
    rules.rule(
        "handling_param",
        seq({litAnyCase("handling"), ref("EQUAL"),
             choice({litAnyCase("optional"), litAnyCase("required"), ref("auth_param_name")})}));
}

} // namespace talvenet::header_rules

namespace talvenet {

// All five groups must go into the same RuleSet because they use each other's rules: via_params,
// for instance, refers to contact_extension, which addValueRules defines two calls later.
void addHeaderRules(RuleSet &rules)
{
    header_rules::addAddressRules(rules);
    header_rules::addChallengeRules(rules);
    header_rules::addViaRules(rules);
    header_rules::addValueRules(rules);
    header_rules::addContentRules(rules);
}

} // namespace talvenet
