#pragma once

#include "talvenet/uri.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvenet {

// The name-address form of From, To, Contact, Route, Record-Route and Refer-To.
class NameAddrHeader
{
public:
    // Throws TypeError "missing or invalid \"uri\" = null parameter" without a URI.
    NameAddrHeader(std::optional<URI> uri, std::optional<std::string> displayName,
                   ParamMap params = {});

    const URI &uri() const { return m_uri; }
    URI &uri() { return m_uri; }
    void setUri(URI uri) { m_uri = std::move(uri); }

    const std::optional<std::string> &display_name() const { return m_displayName; }
    void setDisplayName(std::optional<std::string> name) { m_displayName = std::move(name); }

    const ParamMap &params() const { return m_params; }
    void setParam(std::string_view key, std::optional<std::string> value);
    std::optional<std::string> getParam(std::string_view key) const;
    bool hasParam(std::string_view key) const;
    void clearParams() { m_params.clear(); }

    std::string toString() const;

    bool operator==(const NameAddrHeader &) const = default;

private:
    URI m_uri;
    std::optional<std::string> m_displayName;
    ParamMap m_params;
};

} // namespace talvenet
