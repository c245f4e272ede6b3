/*
 * Builds, edits and prints SIP URIs. Text enters through parse, which asks a replacement parser if
 * one is installed and the grammar otherwise, and leaves through toString or toAor. Parameter keys
 * pass through asciiLower and header names through headerize both when stored and when looked up,
 * so callers may use either letter case. The replacement parser is a single value for the whole
 * process, so setParser affects every later parse.
 */
#include "talvenet/uri.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/utils.h"

#include <algorithm>

namespace talvenet {

namespace {

// Being local to the function, the static is built on first use, whichever code asks first. It
// starts empty, which parse takes to mean the grammar.
URI::Parser &installedParser()
{
    static URI::Parser parser;
    return parser;
}

} // namespace

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

ParamMap withLowerKeys(ParamMap params)
{
    const bool lower = std::none_of(params.begin(), params.end(), [](const auto &entry) {
        return std::any_of(entry.first.begin(), entry.first.end(),
                           [](char c) { return c >= 'A' && c <= 'Z'; });
    });
    if (lower)
        return params;
    ParamMap out;
    for (auto &[key, value] : params)
        out.set(asciiLower(key), std::move(value));
    return out;
}

URI::URI(std::optional<std::string> scheme, std::optional<std::string> user, std::string host,
         std::optional<int> port, ParamMap params, HeaderMap headers)
    : m_scheme(scheme ? std::move(*scheme) : std::string("sip"))
    , m_user(std::move(user))
    , m_host(std::move(host))
    , m_port(port)
    , m_params(withLowerKeys(std::move(params)))
{
    for (char &c : m_host)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (m_host.empty())
        throw TypeError("missing or invalid \"host\" parameter");
    // Headers go through setHeader instead of being moved in whole, so names such as "call_id" and
    // "Call-ID" meet under one key.
    for (auto &[name, values] : headers)
        setHeader(name, std::move(values));
}

std::optional<URI> URI::parse(std::string_view text)
{
    try {
        // An empty std::function tests as false, so setParser with an empty one brings the grammar
        // back.
        if (const Parser &parser = installedParser())
            return parser(text);
        const GrammarValue value = Grammar::parse(text, "SIP_URI");
        if (value.isUri() && value.uri())
            return *value.uri();
        return std::nullopt;
    } catch (...) {
        // Catches whatever the grammar, the replacement parser or the URI constructor throws, so
        // callers have one failure result to handle.
        return std::nullopt;
    }
}

void URI::setParser(Parser parser)
{
    installedParser() = std::move(parser);
}

void URI::setScheme(std::string_view scheme)
{
    m_scheme = asciiLower(scheme);
}

void URI::setHost(std::string_view host)
{
    m_host = asciiLower(host);
}

void URI::setParam(std::string_view key, std::optional<std::string> value)
{
    m_params.set(asciiLower(key), std::move(value));
}

std::optional<std::string> URI::getParam(std::string_view key) const
{
    const auto *value = m_params.find(asciiLower(key));
    // A flag parameter and an absent one both give nothing here; hasParam tells them apart.
    return value ? *value : std::nullopt;
}

bool URI::hasParam(std::string_view key) const
{
    return m_params.contains(asciiLower(key));
}

void URI::deleteParam(std::string_view key)
{
    m_params.remove(asciiLower(key));
}

void URI::setHeader(std::string_view name, std::vector<std::string> values)
{
    m_headers.set(headerize(name), std::move(values));
}

void URI::setHeader(std::string_view name, std::string value)
{
    m_headers.set(headerize(name), std::vector<std::string>{std::move(value)});
}

std::optional<std::vector<std::string>> URI::getHeader(std::string_view name) const
{
    const auto *values = m_headers.find(headerize(name));
    if (!values)
        return std::nullopt;
    return *values;
}

bool URI::hasHeader(std::string_view name) const
{
    return m_headers.contains(headerize(name));
}

// Port, parameters and headers follow the host in that order, as in
// "sip:bob@host:5060;lr?X-A=1&X-A=2". Only the user is escaped; parameter and header values are
// written as stored, so they must already be in URI form.
std::string URI::toString() const
{
    std::string out = m_scheme + ":";
    if (m_user)
        out += escapeUser(*m_user) + "@";
    out += m_host;
    if (m_port) {
        out += ':';
        out += std::to_string(*m_port);
    }
    for (const auto &[key, value] : m_params) {
        out += ";" + key;
        if (value)
            out += "=" + *value;
    }
    // Spans both loops, so "?" is written once, before the first value of the whole list. A header
    // with no values prints nothing and leaves "?" for the next one.
    bool first = true;
    for (const auto &[name, values] : m_headers) {
        for (const auto &value : values) {
            out += first ? "?" : "&";
            first = false;
            out += name + "=" + value;
        }
    }
    return out;
}

std::string URI::toAor() const
{
    std::string out = m_scheme + ":";
    if (m_user)
        out += escapeUser(*m_user) + "@";
    return out + m_host;
}

} // namespace talvenet
