/*
 * Collects stream bytes in one buffer and cuts complete SIP messages from its front. feed()
 * appends a piece and calls takeMessage() until that needs more bytes or fails. takeMessage()
 * finds the end of the headers, asks contentLength() for the body size and copies the message out.
 * m_start marks how far the buffer has been consumed, and m_error, once set, ends framing for
 * good.
 */
#include "talvenet/transports/sip_stream_framer.h"

#include <cctype>

namespace talvenet {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The Content-Length of a header section (without its closing empty line). Header lines may be
// folded; a continuation line belongs to the header before it.
std::optional<std::size_t> contentLength(std::string_view headers, std::size_t limit,
                                         std::string &error)
{
    std::optional<std::size_t> length;
    std::size_t pos = headers.find("\r\n"); // the start line carries no header
    bool inLength = false;
    std::string value;
    // Checks the value collected so far. It runs when the next header starts or the section ends,
    // because until then a folded line may still extend the value.
    auto finish = [&]() -> bool {
        if (!inLength)
            return true;
        inLength = false;
        const std::string_view text = trim(value);
        // Ten digits at most keep n at or below 9999999999, which a 64-bit size_t holds without
        // wrapping.
        if (text.empty() || text.size() > 10) {
            error = "invalid Content-Length: \"" + std::string(text) + "\"";
            return false;
        }
        std::size_t n = 0;
        for (char c : text) {
            if (c < '0' || c > '9') {
                error = "invalid Content-Length: \"" + std::string(text) + "\"";
                return false;
            }
            n = n * 10 + std::size_t(c - '0');
        }
        // A repeated header with the same number passes; 5 followed by 6 fails, since the end of
        // the message would be ambiguous.
        if (length && *length != n) {
            error = "conflicting Content-Length values";
            return false;
        }
        if (n > limit) {
            error = "message body of " + std::to_string(n) + " bytes exceeds the limit of " +
                    std::to_string(limit) + " bytes";
            return false;
        }
        length = n;
        return true;
    };
    while (pos != std::string_view::npos && pos < headers.size()) {
        pos += 2;
        std::size_t end = headers.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = headers.size();
        const std::string_view line = headers.substr(pos, end - pos);
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // An empty first line continued by " 42" collects "  42", which trims to 42. A "1"
            // continued by " 2" keeps its inner blanks and is refused as a non-digit.
            if (inLength)
                value += ' ', value += line;
        } else {
            if (!finish())
                return std::nullopt;
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view name = trim(line.substr(0, colon));
                // The single letter l is SIP's compact form of the header name.
                if (equalsIgnoreCase(name, "content-length") || equalsIgnoreCase(name, "l")) {
                    inLength = true;
                    value = std::string(line.substr(colon + 1));
                }
            }
        }
        pos = end;
    }
    if (!finish())
        return std::nullopt;
    if (!length)
        error = "message without Content-Length on a stream";
    return length;
}

} // namespace

SipStreamFramer::SipStreamFramer(std::size_t maxMessageSize)
    : m_maxMessageSize(maxMessageSize)
{}

SipStreamFramer::Result SipStreamFramer::feed(std::string_view bytes)
{
    Result result;
    // After a fault new bytes are not even buffered, and each further call returns the same error.
    if (m_error) {
        result.error = m_error;
        return result;
    }
    m_buffer.append(bytes);
    std::string message;
    while (true) {
        const bool taken = takeMessage(message);
        if (m_error) {
            result.error = m_error;
            break;
        }
        // No message and no error means the rest is incomplete and waits for the next piece.
        if (!taken)
            break;
        result.messages.push_back(std::move(message));
        message.clear();
    }
    // Keep the unread tail only; a long-lived connection must not grow the buffer.
    m_buffer.erase(0, m_start);
    m_start = 0;
    return result;
}

bool SipStreamFramer::takeMessage(std::string &message)
{
    // Line ends before a start line are keep-alives (or stray), and carry nothing.
    while (m_start < m_buffer.size() && (m_buffer[m_start] == '\r' || m_buffer[m_start] == '\n'))
        ++m_start;
    const std::string_view rest = std::string_view(m_buffer).substr(m_start);
    const std::size_t headerEnd = rest.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // Without this check a peer that never ends its headers would make the buffer grow without
        // bound.
        if (rest.size() > m_maxMessageSize)
            m_error = "header section exceeds the limit of " + std::to_string(m_maxMessageSize) +
                      " bytes";
        return false;
    }
    const std::size_t headerSize = headerEnd + 4;
    if (headerSize > m_maxMessageSize) {
        m_error =
            "header section exceeds the limit of " + std::to_string(m_maxMessageSize) + " bytes";
        return false;
    }
    std::string error;
    // The body may use only what the headers leave: with a limit of 1000 and a header section of
    // 400 bytes, a length of 600 passes and 601 fails.
    const std::optional<std::size_t> body =
        contentLength(rest.substr(0, headerEnd), m_maxMessageSize - headerSize, error);
    if (!body) {
        m_error = error;
        return false;
    }
    const std::size_t total = headerSize + *body;
    if (rest.size() < total)
        return false;
    // Copied out, because rest is a view into m_buffer, whose consumed front feed() erases
    // afterwards.
    message.assign(rest.substr(0, total));
    m_start += total;
    return true;
}

} // namespace talvenet
