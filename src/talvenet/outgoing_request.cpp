/*
 * Builds the SIP requests this user agent sends and turns them into wire text. The constructor
 * fills the basic headers from the parameters, with the configuration or random values as
 * fallback. Headers live in two places: an ordered map of those set by name, and the caller's
 * extra lines kept as raw text. setHeader() keeps a name from being in both, lookups try the map
 * first, and toString() writes the map, then the extra lines, then the headers it computes itself.
 */
#include "talvenet/outgoing_request.h"

#include "talvenet/exceptions.h"
#include "talvenet/logger.h"
#include "talvenet/random_source.h"
#include "talvenet/sdp_reader.h"
#include "talvenet/user_agent_interface.h"
#include "talvenet/utils.h"

#include <cmath>

namespace talvenet {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether an extra-header line is "<blanks>name<blanks>:" for this name, ignoring case.
bool lineMatches(std::string_view line, std::string_view name)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // i never exceeds the line size, so the subtraction cannot wrap. The test rejects lines too
    // short to hold the name.
    if (line.size() - i < name.size() ||
        asciiLower(line.substr(i, name.size())) != asciiLower(name))
        return false;
    i += name.size();
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // Requiring the colon rejects longer names that merely start alike: "To" matches "to : x" but
    // not "Token: x".
    return i < line.size() && line[i] == ':';
}

std::string lineValue(std::string_view line)
{
    // Expects a line that lineMatches() accepted, which guarantees a colon. "X-Foo : bar " gives
    // "bar".
    return std::string(trim(line.substr(line.find(':') + 1)));
}

// A header line must stay one line: CR, LF and NUL from a caller never reach the wire.
std::string oneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

URI requireRuri(std::optional<URI> ruri, UserAgentInterface *ua)
{
    // Called from the initialiser list, so a null user agent is rejected before the constructor
    // body reads its configuration.
    if (!ruri || !ua)
        throw TypeError("OutgoingRequest: ctor parameters invalid!");
    return std::move(*ruri);
}

} // namespace

// The user agent is held as a plain pointer and read again by toString(), so it must outlive the
// request. The order of the setHeader() calls is the order on the wire, and each call drops a
// caller's extra line of the same name.
OutgoingRequest::OutgoingRequest(SipMethod method, std::optional<URI> ruri, UserAgentInterface *ua,
                                 const OutgoingRequestParams &params,
                                 std::vector<std::string> extraHeaders,
                                 std::optional<std::string> body)
    : m_method(method)
    , m_ruri(requireRuri(std::move(ruri), ua))
    , m_ua(ua)
    , m_extraHeaders(std::move(extraHeaders))
    , m_body(std::move(body))
{
    const Configuration &config = ua->configuration();
    // Without a route set no Route header is stored, and a Route line among the extra headers
    // stays in force.
    if (params.route_set)
        setHeader("route", *params.route_set);
    // The empty value reserves a place near the top; setting Via later replaces the value without
    // moving it.
    setHeader("via", std::string());
    setHeader("max-forwards", std::int64_t(69));

    // Without an explicit target the To header names the Request-URI.
    m_to.emplace(params.to_uri ? *params.to_uri : m_ruri, params.to_display_name);
    if (params.to_tag)
        m_to->setParam("tag", *params.to_tag);
    setHeader("to", m_to->toString());

    // When neither source gives a URI, the NameAddrHeader constructor throws TypeError.
    std::optional<URI> fromUri = params.from_uri ? params.from_uri : config.uri;
    m_from.emplace(std::move(fromUri),
                   params.from_display_name ? params.from_display_name : config.display_name);
    // A request inside an existing dialog must pass its From tag, Call-ID and CSeq in the
    // parameters; the fallbacks here make fresh values that belong to no dialog.
    m_from->setParam("tag", params.from_tag ? *params.from_tag : newTag());
    setHeader("from", m_from->toString());

    m_callId = params.call_id ? *params.call_id : config.call_id_prefix + createRandomToken(15);
    setHeader("call-id", m_callId);

    // A random start value, rounded down: a draw of 0.5 gives 5000.
    m_cseq = params.cseq ? *params.cseq : std::int64_t(std::floor(randomDouble() * 10000));
    // The number is stored twice, in m_cseq and in this header text. setCseq() changes only the
    // field, while toString() writes the header, so a caller changing the number has to set both.
    setHeader("cseq", std::to_string(m_cseq) + " " + std::string(SipMethodHelper::getName(method)));
}

void OutgoingRequest::setHeader(std::string_view name, std::vector<std::string> values)
{
    // Dropping the matching extra lines keeps the header from being sent twice with different
    // values.
    std::erase_if(m_extraHeaders, [&](const std::string &line) { return lineMatches(line, name); });
    m_headers.set(headerize(name), std::move(values));
}

void OutgoingRequest::setHeader(std::string_view name, std::string value)
{
    setHeader(name, std::vector<std::string>{std::move(value)});
}

void OutgoingRequest::setHeader(std::string_view name, std::int64_t value)
{
    setHeader(name, std::to_string(value));
}

std::optional<std::string> OutgoingRequest::getHeader(std::string_view name) const
{
    if (const auto *values = m_headers.find(headerize(name))) {
        // A name set with an empty list counts as having no value, and the extra lines are not
        // consulted. hasHeader() still answers true for it.
        if (values->empty())
            return std::nullopt;
        return values->front();
    }
    for (const auto &line : m_extraHeaders)
        if (lineMatches(line, name))
            return lineValue(line);
    return std::nullopt;
}

std::vector<std::string> OutgoingRequest::getHeaders(std::string_view name) const
{
    // The two sources are not combined: once the name is in the map, only the map's values are
    // returned.
    if (const auto *values = m_headers.find(headerize(name)))
        return *values;
    std::vector<std::string> out;
    for (const auto &line : m_extraHeaders)
        if (lineMatches(line, name))
            out.push_back(lineValue(line));
    return out;
}

bool OutgoingRequest::hasHeader(std::string_view name) const
{
    if (m_headers.contains(headerize(name)))
        return true;
    for (const auto &line : m_extraHeaders)
        if (lineMatches(line, name))
            return true;
    return false;
}

const QVariantMap &OutgoingRequest::parseSDP()
{
    // The result is kept from the first call and setBody() does not clear it, so the body should
    // be final before this is used.
    if (!m_sdp)
        m_sdp = readSdp(m_body.value_or(std::string()));
    return *m_sdp;
}

// The Supported tags depend on the method and on the state of the user agent at the time of
// writing, so the same request can list different tags later.
std::vector<std::string> OutgoingRequest::supportedOptionTags() const
{
    const Configuration &config = m_ua->configuration();
    switch (m_method) {
    case SipMethod::REGISTER:
        return {"path", "gruu", "outbound"};
    case SipMethod::INVITE: {
        std::vector<std::string> tags;
        if (config.session_timers)
            tags.push_back("timer");
        // For an INVITE, gruu is offered only when the contact holds a public or temporary GRUU.
        // With session timers on as well, the list becomes timer, gruu, ice, replaces, outbound.
        if (m_ua->contact().pub_gruu || m_ua->contact().temp_gruu)
            tags.push_back("gruu");
        tags.insert(tags.end(), {"ice", "replaces", "outbound"});
        return tags;
    }
    case SipMethod::UPDATE: {
        std::vector<std::string> tags;
        if (config.session_timers)
            tags.push_back("timer");
        tags.insert(tags.end(), {"ice", "outbound"});
        return tags;
    }
    default:
        return {"outbound"};
    }
}

std::string OutgoingRequest::toString() const
{
    std::string out;
    // Only a capacity estimate that saves reallocations; longer headers still fit.
    out.reserve(512 + (m_body ? m_body->size() : 0));
    out += SipMethodHelper::getName(m_method);
    out += ' ';
    out += m_ruri.toString();
    out += " SIP/2.0\r\n";
    // A header with several values gets one line for each, and one with an empty list writes
    // nothing.
    for (const auto &[name, values] : m_headers)
        for (const auto &value : values)
            out += name + ": " + value + "\r\n";
    for (const auto &line : m_extraHeaders)
        out += oneLine(trim(line)) + "\r\n";
    out += "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n";
    out += "Supported: ";
    const auto tags = supportedOptionTags();
    for (std::size_t i = 0; i < tags.size(); ++i)
        out += (i ? "," : "") + tags[i];
    out += "\r\n";
    out += "User-Agent: " + m_ua->configuration().user_agent + "\r\n";
    // No body and an empty body both end in a zero length; only the debug message differs.
    if (m_body) {
        // The check avoids copying a whole body into a message that no listener hears.
        if (logger().isEnabled(LogLevel::debug))
            logger().debug("Outgoing Message: " + talvenet::toString(m_method) +
                           " body: " + *m_body);
        // Content-Length counts bytes in UTF-8, not characters, so "é" adds 2. A wrong count would
        // make the receiver cut the body or wait for more.
        out += "Content-Length: " + std::to_string(str_utf8_length(*m_body)) + "\r\n\r\n";
        out += *m_body;
    } else {
        logger().debug("Outgoing Message: " + talvenet::toString(m_method) + " body: null");
        out += "Content-Length: 0\r\n\r\n";
    }
    return out;
}

// Overwrites the defaults that the copy's constructor just made, including its random tag, Call-ID
// and CSeq. Names the copy already has keep their position; others, such as Route, are added at
// the end. Method, Request-URI and user agent are not touched, so the caller must construct the
// copy with them. The parsed SDP is left out, and the copy parses its own body on demand.
void OutgoingRequest::copyInto(OutgoingRequest &copy) const
{
    for (const auto &[name, values] : m_headers)
        copy.m_headers.set(name, values);
    copy.m_body = m_body;
    copy.m_extraHeaders = m_extraHeaders;
    copy.m_to = m_to;
    copy.m_from = m_from;
    copy.m_callId = m_callId;
    copy.m_cseq = m_cseq;
}

std::shared_ptr<OutgoingRequest> OutgoingRequest::clone() const
{
    auto copy = std::make_shared<OutgoingRequest>(m_method, m_ruri, m_ua);
    copyInto(*copy);
    return copy;
}

// Takes no body; one is added afterwards with setBody().
InitialOutgoingInviteRequest::InitialOutgoingInviteRequest(std::optional<URI> ruri,
                                                           UserAgentInterface *ua,
                                                           const OutgoingRequestParams &params,
                                                           std::vector<std::string> extraHeaders)
    : OutgoingRequest(SipMethod::INVITE, std::move(ruri), ua, params, std::move(extraHeaders))
{}

void InitialOutgoingInviteRequest::cancel(const std::optional<std::string> &reason)
{
    // The weak pointer keeps a finished transaction from being held alive by its request. Locking
    // it keeps the transaction alive for the duration of the call.
    if (auto live = transaction.lock())
        live->cancel(reason);
}

std::shared_ptr<OutgoingRequest> InitialOutgoingInviteRequest::clone() const
{
    // Builds the derived type, so that the copy can be cancelled too. Both requests then point at
    // the same transaction, and cancelling either one reaches it until a new transaction is set.
    auto copy = std::make_shared<InitialOutgoingInviteRequest>(ruri(), ua());
    copyInto(*copy);
    copy->transaction = transaction;
    return copy;
}

} // namespace talvenet
