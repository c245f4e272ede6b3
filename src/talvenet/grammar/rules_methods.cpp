// SIP method names: nine known names matched exactly, any other token as an extension method.

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"

namespace talvenet::rules {

using namespace g;

void defineMethodRules(RuleSet &r)
{
    r.rule("INVITEm", lit("INVITE")).lexeme();
    r.rule("ACKm", lit("ACK")).lexeme();
    r.rule("OPTIONSm", lit("OPTIONS")).lexeme();
    r.rule("BYEm", lit("BYE")).lexeme();
    r.rule("CANCELm", lit("CANCEL")).lexeme();
    r.rule("REGISTERm", lit("REGISTER")).lexeme();
    r.rule("SUBSCRIBEm", lit("SUBSCRIBE")).lexeme();
    r.rule("NOTIFYm", lit("NOTIFY")).lexeme();
    r.rule("REFERm", lit("REFER")).lexeme();

    // A parameter name or extension method: a plain token.
    r.rule("auth_param_name", ref("token"));

    // A known name wins as soon as its literal matches, even inside a longer token.
    r.rule("Method", choice({ref("INVITEm"), ref("ACKm"), ref("OPTIONSm"), ref("BYEm"),
                             ref("CANCELm"), ref("REGISTERm"), ref("SUBSCRIBEm"), ref("NOTIFYm"),
                             ref("REFERm"), ref("auth_param_name")}))
        .memo()
        .then(
            [](const Match &m) {
                std::string text = m.text();
                m.data().method_text = text;
                return GrammarValue(std::move(text));
            },
            Reads::textOnly);
}

} // namespace talvenet::rules
