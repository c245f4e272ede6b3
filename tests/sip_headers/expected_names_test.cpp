// The names each header rule reports when it fails at its first byte. They make up the error
// messages of unparsable header values, so they are fixed per rule.
#include "talvenet/grammar/compiled_grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The bytes a token may begin with, under the names the grammar gives them: punctuation marks
// appear as themselves, and letters and digits share the one name alphanum. The order of entries
// here does not matter, because the table test sorts its expectation before comparing.
const Names kToken = {"!", "%", "'", "*", "+", "-", ".", "_", "`", "alphanum", "~"};
// The token list without the dot, for Event, event_type and Allow_Events. In these names a dot
// only joins two parts, so it cannot come first and must not be reported as a possible start.
const Names kTokenNoDot = {"!", "%", "'", "*", "+", "-", "_", "`", "alphanum", "~"};
// The possible starts of a word, used by Replaces and by both call_id and Call_ID. The double
// quote goes by the name DQUOTE instead of its character, so it sorts among the capitals, between
// ? and [.
const Names kWord = {"!", "%", "'",      "(", ")",  "*", "+", "-", ".",        "/", ":", "<",
                     ">", "?", "DQUOTE", "[", "\\", "]", "_", "`", "alphanum", "{", "}", "~"};
// Placeholder for an alternative that fails without a name. It keeps {kMissing}, a rule with one
// nameless failure, distinct from {}, a rule that reports no failure at its first byte.
const char *const kMissing = "<unnamed>";

// The base is taken by value, so extending it for one row leaves the shared constant unchanged.
// Nothing is sorted or deduplicated here: a name already present in the base would be expected
// twice.
Names with(Names base, const Names &more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Keeps the order and the number of entries the grammar returns. A nameless entry becomes the
// placeholder instead of being dropped, so the comparison also notices when one appears or
// disappears.
Names reported(const std::string &rule)
{
    Names out;
    for (const auto &name : talvenet::CompiledGrammar::sip().expectedNames(rule))
        out.push_back(name ? *name : kMissing);
    return out;
}

TEST(HeaderExpectedNames, EachRuleReportsItsFixedList)
{
    // An outer rule repeats the starts of the rules it can begin with, which is why Via,
    // via_param, sent_protocol and protocol_name share one list. An optional leading part need not
    // show up: name_addr reports only <, although a display name may precede it. Rules that accept
    // empty input, such as Supported and header_value, have an empty list.
    const std::vector<std::pair<const char *, Names>> table = {
        {"name_addr", {"<"}},
        {"display_name", with(kToken, {"DQUOTE"})},
        {"generic_param", kToken},
        {"gen_value", {kMissing}},
        {"Refer_To", {"<", "uri_scheme"}},
        {"Replaces", kWord},
        {"call_id", kWord},
        {"replaces_param", with(kToken, {"'early-only'", "from-tag", "to-tag"})},
        {"to_tag", {"to-tag"}},
        {"from_tag", {"from-tag"}},
        {"early_flag", {"'early-only'"}},
        {"Proxy_Authenticate", with(kToken, {"Digest"})},
        {"challenge", with(kToken, {"Digest"})},
        {"other_challenge", kToken},
        {"digest_cln",
         with(kToken, {"algorithm", "domain", "nonce", "opaque", "qop", "realm", "stale"})},
        {"realm", {"realm"}},
        {"realm_value", {"DQUOTE"}},
        {"domain", {"domain"}},
        {"nonce", {"nonce"}},
        {"nonce_value", {"DQUOTE"}},
        {"opaque", {"opaque"}},
        {"stale", {"stale"}},
        {"algorithm", {"algorithm"}},
        {"qop_options", {"qop"}},
        {"qop_value", with(kToken, {"auth", "auth-int"})},
        {"auth_param", kToken},
        {"Session_Expires", {"DIGIT"}},
        {"s_e_expires", {"DIGIT"}},
        {"s_e_params", with(kToken, {"refresher"})},
        {"s_e_refresher", {"refresher"}},
        {"delta_seconds", {"DIGIT"}},
        {"uuid_URI", {"uuid:"}},
        {"uuid", {"uuid"}},
        {"hex4", {kMissing}},
        {"hex8", {kMissing}},
        {"hex12", {kMissing}},
        {"extension_header", kToken},
        {"header_value", {}},
        {"message_body", {}},
        {"Via", with(kToken, {"SIP"})},
        {"via_param", with(kToken, {"SIP"})},
        {"sent_protocol", with(kToken, {"SIP"})},
        {"protocol_name", with(kToken, {"SIP"})},
        {"via_params", with(kToken, {"branch", "maddr", "received", "rport", "ttl"})},
        {"via_ttl", {"ttl"}},
        {"via_maddr", {"maddr"}},
        {"via_received", {"received"}},
        {"via_branch", {"branch"}},
        {"response_port", {"rport"}},
        {"transport", with(kToken, {"SCTP", "TCP", "TLS", "UDP"})},
        {"sent_by", {kMissing}},
        {"via_host", {kMissing}},
        {"To", {"<", "uri_scheme"}},
        {"to_param", with(kToken, {"tag"})},
        {"tag_param", {"tag"}},
        {"Route", {"<"}},
        {"route_param", {"<"}},
        {"Record_Route", {"<"}},
        {"rec_route", {"<"}},
        {"Reason", with(kToken, {"SIP"})},
        {"reason_param", with(kToken, {"cause"})},
        {"reason_cause", {"cause"}},
        {"Subscription_State", with(kToken, {"active", "pending", "terminated"})},
        {"substate_value", with(kToken, {"active", "pending", "terminated"})},
        {"subexp_params", with(kToken, {"expires", "reason", "retry_after"})},
        {"event_reason_value", with(kToken, {"deactivated", "giveup", "invariant", "noresource",
                                             "probation", "rejected", "timeout"})},
        {"Supported", {}},
        {"Subject", {}},
        {"Proxy_Require", kToken},
        {"From", {"<", "uri_scheme"}},
        {"from_param", with(kToken, {"tag"})},
        {"Name_Addr_Header", {"<"}},
        {"CSeq", {"DIGIT"}},
        {"CSeq_value", {"DIGIT"}},
        {"Expires", {"DIGIT"}},
        {"Min_Expires", {"DIGIT"}},
        {"Max_Forwards", {"DIGIT"}},
        {"Event", kTokenNoDot},
        {"event_type", kTokenNoDot},
        {"Content_Type", with(kToken, {"application", "audio", "image", "message", "multipart",
                                       "text", "video", "x-"})},
        {"media_type", with(kToken, {"application", "audio", "image", "message", "multipart",
                                     "text", "video", "x-"})},
        {"discrete_type",
         with(kToken, {"application", "audio", "image", "message", "text", "video", "x-"})},
        {"composite_type", with(kToken, {"message", "multipart", "x-"})},
        {"extension_token", with(kToken, {"x-"})},
        {"x_token", {"x-"}},
        {"m_subtype", with(kToken, {"x-"})},
        {"m_parameter", kToken},
        {"m_value", with(kToken, {"DQUOTE"})},
        {"Content_Length", {"DIGIT"}},
        {"Content_Encoding", kToken},
        {"Content_Disposition", with(kToken, {"alert", "icon", "render", "session"})},
        {"disp_type", with(kToken, {"alert", "icon", "render", "session"})},
        {"disp_param", with(kToken, {"handling"})},
        {"handling_param", {"handling"}},
        {"Contact", {"*", "<", "uri_scheme"}},
        {"contact_param", {"<", "uri_scheme"}},
        {"contact_params", with(kToken, {"expires", "q"})},
        {"c_p_q", {"q"}},
        {"c_p_expires", {"expires"}},
        {"qvalue", {"0"}},
        {"Call_ID", kWord},
        {"Allow_Events", kTokenNoDot},
    };
    for (const auto &[rule, names] : table) {
        SCOPED_TRACE(rule);
        Names want = names;
        // Only the expectation is sorted, so the test also requires the grammar to report its
        // names in byte order. For to_param, tag is appended after ~ and moves between alphanum
        // and ~; Digest, with its capital, lands between the dot and the underscore.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(reported(rule), want);
    }
}

} // namespace
