// The SIP grammar: its rule families, the lexeme table and the start-rule table.

#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/rule_families.h"
#include "talvenet/grammar/rules_headers.h"

#include <string>
#include <utility>
#include <vector>

namespace talvenet {

namespace {

// The lexemes, in index order: failures inside them are reported under the display name.
const std::vector<std::pair<std::string, std::string>> &lexemeTable()
{
    // Each row pairs a rule name with the text shown in error messages. The first part must match
    // the name given to the rule, as with uri_scheme, mark or escaped, which are marked lexeme()
    // where they are defined. A row inserted in the middle shifts the index of the rows after it.
    // The backslashes are doubled so that a message shows the visible characters \r\n and not a
    // real line break.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"CRLF", "'\\r\\n'"},
        {"DIGIT", "DIGIT"},
        {"ALPHA", "ALPHA"},
        {"OCTET", "OCTET"},
        {"DQUOTE", "DQUOTE"},
        {"SP", "' '"},
        {"HTAB", "'\\t'"},
        {"alphanum", "alphanum"},
        {"reserved", "reserved"},
        {"mark", "mark"},
        {"escaped", "'%'"},
        {"UTF8_CONT", "UTF8_CONT"},
        {"quoted_pair", "'\\'"},
        {"uri_scheme", "uri_scheme"},
        {"user_unreserved", "user_unreserved"},
        {"h16", "h16"},
        {"param_unreserved", "param_unreserved"},
        {"hnv_unreserved", "hnv_unreserved"},
        {"INVITEm", "'INVITE'"},
        {"ACKm", "'ACK'"},
        {"OPTIONSm", "'OPTIONS'"},
        {"BYEm", "'BYE'"},
        {"CANCELm", "'CANCEL'"},
        {"REGISTERm", "'REGISTER'"},
        {"SUBSCRIBEm", "'SUBSCRIBE'"},
        {"NOTIFYm", "'NOTIFY'"},
        {"REFERm", "'REFER'"},
        {"uuid", "uuid"},
        {"early_flag", "'early-only'"},
    };
    return table;
}

} // namespace

// The names that Grammar::parse accepts, in table order.
const std::vector<std::string> &sipStartRuleNames()
{
    // A rule can exist without being listed: addr_spec, other_transport, content_coding and
    // CSeq_method are reached through other rules and have no entry here. SIP_URI must stay under
    // exactly this name, since parseSipUri starts there and the rule's own action compares
    // startRule() with the same text.
    static const std::vector<std::string> names = {
        // Lexical
        "CRLF", "DIGIT", "ALPHA", "HEXDIG", "WSP", "OCTET", "DQUOTE", "SP", "HTAB", "alphanum",
        "reserved", "unreserved", "mark", "escaped", "LWS", "SWS", "HCOLON", "TEXT_UTF8_TRIM",
        "TEXT_UTF8char", "UTF8_NONASCII", "UTF8_CONT", "LHEX", "token", "token_nodot", "separators",
        "word", "STAR", "SLASH", "EQUAL", "LPAREN", "RPAREN", "RAQUOT", "LAQUOT", "COMMA", "SEMI",
        "COLON", "LDQUOT", "RDQUOT", "comment", "ctext", "quoted_string", "quoted_string_clean",
        "qdtext", "quoted_pair",
        // SIP URI
        "SIP_URI_noparams", "SIP_URI", "uri_scheme", "uri_scheme_sips", "uri_scheme_sip",
        "userinfo", "user", "user_unreserved", "password", "hostport", "host", "hostname",
        "domainlabel", "toplabel", "IPv6reference", "IPv6address", "h16", "ls32", "IPv4address",
        "dec_octet", "port", "uri_parameters", "uri_parameter", "transport_param", "user_param",
        "method_param", "ttl_param", "maddr_param", "lr_param", "other_param", "pname", "pvalue",
        "paramchar", "param_unreserved", "headers", "header", "hname", "hvalue", "hnv_unreserved",
        // First line and generic URI
        "Request_Response", "Request_Line", "Request_URI", "absoluteURI", "hier_part", "net_path",
        "abs_path", "opaque_part", "uric", "uric_no_slash", "path_segments", "segment", "param",
        "pchar", "scheme", "authority", "srvr", "reg_name", "query", "SIP_Version",
        // Methods
        "INVITEm", "ACKm", "OPTIONSm", "BYEm", "CANCELm", "REGISTERm", "SUBSCRIBEm", "NOTIFYm",
        "REFERm", "Method",
        // Status line
        "Status_Line", "Status_Code", "extension_code", "Reason_Phrase",
        // Headers
        "Allow_Events", "Call_ID", "Contact", "contact_param", "name_addr", "display_name",
        "contact_params", "c_p_q", "c_p_expires", "delta_seconds", "qvalue", "generic_param",
        "gen_value", "Content_Disposition", "disp_type", "disp_param", "handling_param",
        "Content_Encoding", "Content_Length", "Content_Type", "media_type", "m_type",
        "discrete_type", "composite_type", "extension_token", "x_token", "m_subtype", "m_parameter",
        "m_value", "CSeq", "CSeq_value", "Expires", "Event", "event_type", "From", "from_param",
        "tag_param", "Max_Forwards", "Min_Expires", "Name_Addr_Header", "Proxy_Authenticate",
        "challenge", "other_challenge", "auth_param", "digest_cln", "realm", "realm_value",
        "domain", "URI", "nonce", "nonce_value", "opaque", "stale", "algorithm", "qop_options",
        "qop_value", "Proxy_Require", "Record_Route", "rec_route", "Reason", "reason_param",
        "reason_cause", "Require", "Route", "route_param", "Subscription_State", "substate_value",
        "subexp_params", "event_reason_value", "Subject", "Supported", "To", "to_param", "Via",
        "via_param", "via_params", "via_ttl", "via_maddr", "via_received", "via_branch",
        "response_port", "sent_protocol", "protocol_name", "transport", "sent_by", "via_host",
        "via_port", "ttl", "WWW_Authenticate", "Session_Expires", "s_e_expires", "s_e_params",
        "s_e_refresher", "extension_header", "header_value", "message_body", "uuid_URI", "uuid",
        "hex4", "hex8", "hex12", "Refer_To", "Replaces", "call_id", "replaces_param", "to_tag",
        "from_tag", "early_flag"};
    return names;
}

// Returns the one grammar shared by the whole program. The first call builds it and later calls
// return the same object. Initialisation of a local static is thread-safe, so concurrent first
// callers wait for a single build; if building throws, the next call tries again.
const CompiledGrammar &CompiledGrammar::sip()
{
    // The lambda runs at once and lets the RuleSet be filled step by step while the grammar itself
    // stays const. The RuleSet is destroyed when the lambda returns, so the compiled grammar has
    // to take what it needs from it during construction.
    static const CompiledGrammar grammar = [] {
        RuleSet rules;
        // Rules refer to each other by name, also across families: the text rules use Method, and
        // the URI rules use host and token. A reference may be written before its rule exists, as
        // SIP_URI does with uri_scheme.
        rules::defineLexicalRules(rules);
        rules::defineMethodRules(rules);
        rules::defineTextRules(rules);
        rules::defineHostRules(rules);
        rules::defineSipUriRules(rules);
        rules::defineFirstLineRules(rules);
        rules::defineGenericUriRules(rules);
        addHeaderRules(rules);
        // Compiling comes last, once each family has added its rules. Both tables name rules by
        // plain text, so renaming a rule means changing its entries there and each ref() to it as
        // well.
        return CompiledGrammar(rules, sipStartRuleNames(), lexemeTable());
    }();
    return grammar;
}

} // namespace talvenet
