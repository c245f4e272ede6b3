#pragma once

// Each family of grammar rules lives in a file of its own and adds its rules to the one rule set
// of the SIP grammar; sip_grammar.cpp calls every family in turn.

namespace talvenet {

class RuleSet;

namespace rules {

void defineLexicalRules(RuleSet &rules);    // rules_lexical.cpp
void defineMethodRules(RuleSet &rules);     // rules_methods.cpp
void defineTextRules(RuleSet &rules);       // rules_text.cpp
void defineHostRules(RuleSet &rules);       // rules_host.cpp
void defineSipUriRules(RuleSet &rules);     // rules_uri.cpp
void defineFirstLineRules(RuleSet &rules);  // rules_first_line.cpp
void defineGenericUriRules(RuleSet &rules); // rules_first_line.cpp

} // namespace rules
} // namespace talvenet
