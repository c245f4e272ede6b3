#pragma once

#include "talvenet/grammar/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

enum class SipMethod;

// One entry of a list-valued header (a Contact address, a Record-Route entry): the text as
// received and what the grammar made of it.
struct HeaderEntry
{
    std::string raw;
    GrammarValue parsed;
};

// The result record of one parse: the rule actions write their findings here. Nothing is
// undone when the parser backtracks, so a field may hold what an abandoned alternative stored.
struct ParsedData
{
    std::optional<std::string> host;
    std::optional<std::int64_t> port;
    std::optional<std::string> host_type; // "domain", "IPv4" or "IPv6"
    std::optional<std::int64_t> cseq;
    std::optional<std::string> method_text;
    std::optional<std::string> reason_phrase;
    std::shared_ptr<URI> uri;
    GrammarMap uri_headers;               // name -> list of texts
    std::optional<GrammarMap> uri_params; // none after a SIP URI was built
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::int64_t> status_code;
    std::optional<bool> stale;
    std::optional<std::string> algorithm;
    std::optional<GrammarMap> params; // header-level parameters; may be reset to none
    std::vector<HeaderEntry> header_entries;
    std::optional<std::string> call_id;
    std::optional<std::string> display_name;
    std::optional<std::string> nonce;
    std::optional<std::string> from_tag;
    std::optional<std::string> opaque;
    std::optional<std::string> password;
    std::vector<std::string> qop;
    std::optional<std::string> protocol;
    std::optional<std::string> realm;
    GrammarMap auth_params;
    std::optional<std::int64_t> expires;
    std::optional<std::string> refresher;
    std::optional<std::string> branch;
    std::optional<std::string> tag;
    std::optional<std::string> to_tag;
    std::optional<std::string> event;
    std::optional<std::string> uuid;

    ParsedData()
        : uri_params(GrammarMap())
        , params(GrammarMap())
    {}

    // The method for method_text, compared case-insensitively; none for an extension method.
    std::optional<SipMethod> method() const;
};

} // namespace talvenet
