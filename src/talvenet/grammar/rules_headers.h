#pragma once

// The header-value rules of the SIP grammar (addresses with parameters, digest challenges, Via,
// content headers, subscription and session-timer headers). The grammar adds them to its rule
// set next to the lexical, URI and first-line rules, which they reference by name.

namespace talvenet {

class RuleSet;

void addHeaderRules(RuleSet &rules);

namespace header_rules {
void addAddressRules(RuleSet &rules);   // name-address, generic parameters, To/From/Contact...
void addChallengeRules(RuleSet &rules); // WWW-Authenticate / Proxy-Authenticate
void addViaRules(RuleSet &rules);
void addValueRules(RuleSet &rules);   // numbers, Session-Expires, uuid, Reason, Event...
void addContentRules(RuleSet &rules); // Content-Type/-Length/-Encoding/-Disposition
} // namespace header_rules

} // namespace talvenet
