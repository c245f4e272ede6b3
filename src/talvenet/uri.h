#pragma once

#include "talvenet/ordered_map.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

using ParamMap = OrderedMap<std::optional<std::string>>; // key -> value, or none for a flag
using HeaderMap = OrderedMap<std::vector<std::string>>;  // canonical name -> values

// A SIP or SIPS URI. Host and parameter keys are stored lower-cased, header names canonical.
class URI
{
public:
    // Throws TypeError "missing or invalid \"host\" parameter" for an empty host.
    URI(std::optional<std::string> scheme, std::optional<std::string> user, std::string host,
        std::optional<int> port = std::nullopt, ParamMap params = {}, HeaderMap headers = {});

    // Parses a SIP URI with the grammar; nothing when the text is not one. Never throws.
    static std::optional<URI> parse(std::string_view text);

    // Replaces the grammar's SIP_URI rule (tests of code that only needs some URI parser).
    using Parser = std::function<std::optional<URI>(std::string_view)>;
    static void setParser(Parser parser);

    const std::string &scheme() const { return m_scheme; }
    void setScheme(std::string_view scheme); // stored lower-cased
    const std::optional<std::string> &user() const { return m_user; }
    void setUser(std::optional<std::string> user) { m_user = std::move(user); }
    const std::string &host() const { return m_host; }
    void setHost(std::string_view host); // stored lower-cased
    std::optional<int> port() const { return m_port; }
    void setPort(std::optional<int> port) { m_port = port; }

    const ParamMap &params() const { return m_params; }
    void setParam(std::string_view key, std::optional<std::string> value);
    std::optional<std::string> getParam(std::string_view key) const;
    bool hasParam(std::string_view key) const;
    void deleteParam(std::string_view key);
    void clearParams() { m_params.clear(); }

    const HeaderMap &headers() const { return m_headers; }
    void setHeader(std::string_view name, std::vector<std::string> values);
    void setHeader(std::string_view name, std::string value);
    std::optional<std::vector<std::string>> getHeader(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    void clearHeaders() { m_headers.clear(); }

    URI clone() const { return *this; }
    std::string toString() const;
    std::string toAor() const;

    bool operator==(const URI &) const = default;

private:
    std::string m_scheme;
    std::optional<std::string> m_user;
    std::string m_host;
    std::optional<int> m_port;
    ParamMap m_params;
    HeaderMap m_headers;
};

// ASCII lower-casing (header names, parameter keys, hosts); other bytes are kept.
std::string asciiLower(std::string_view text);

// The parameters with their keys lower-cased (a later key that lower-cases to an earlier one
// replaces its value in place); taken over as they are when every key is lower-case already.
ParamMap withLowerKeys(ParamMap params);

} // namespace talvenet
