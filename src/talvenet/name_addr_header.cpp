/*
 * Holds a URI with an optional display name and parameters, and writes them as header text.
 * Parameter keys are lowered on construction and on every later access, so "Tag" and "tag" name
 * the same parameter.
 */
#include "talvenet/name_addr_header.h"

#include "talvenet/exceptions.h"

namespace talvenet {

namespace {

URI requireUri(std::optional<URI> &&uri)
{
    // Runs in the initialiser list, so no object ever exists without a URI.
    if (!uri)
        throw TypeError("missing or invalid \"uri\" = null parameter");
    return std::move(*uri);
}

} // namespace

NameAddrHeader::NameAddrHeader(std::optional<URI> uri, std::optional<std::string> displayName,
                               ParamMap params)
    : m_uri(requireUri(std::move(uri)))
    , m_displayName(std::move(displayName))
    , m_params(withLowerKeys(std::move(params)))
{}

void NameAddrHeader::setParam(std::string_view key, std::optional<std::string> value)
{
    m_params.set(asciiLower(key), std::move(value));
}

std::optional<std::string> NameAddrHeader::getParam(std::string_view key) const
{
    const auto *value = m_params.find(asciiLower(key));
    // A missing parameter and one without a value both give nullopt; hasParam() tells them apart.
    return value ? *value : std::nullopt;
}

bool NameAddrHeader::hasParam(std::string_view key) const
{
    return m_params.contains(asciiLower(key));
}

std::string NameAddrHeader::toString() const
{
    std::string out;
    if (m_displayName && !m_displayName->empty()) {
        out += '"';
        for (char c : *m_displayName) {
            // CR, LF and NUL would end the header line or the message; they are never sent.
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            // Backslash and quote are escaped so the name cannot end its quoted string early: A"B
            // is written as "A\"B".
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        out += "\" ";
    }
    out += '<';
    out += m_uri.toString();
    out += '>';
    for (const auto &[key, value] : m_params) {
        out += ";" + key;
        // A parameter without a value is written as its bare key, such as ";lr", and one with a
        // value as ";tag=abc".
        if (value)
            out += "=" + *value;
    }
    return out;
}

} // namespace talvenet
