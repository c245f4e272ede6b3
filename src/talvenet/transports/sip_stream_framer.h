#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

// Cuts a SIP byte stream (TCP) into whole messages: the header section ends at the first empty
// line and the body is exactly Content-Length bytes long. Line ends before a start line (CRLF
// keep-alives) are skipped. A byte stream carries no message boundaries, so a message may arrive
// in any number of pieces and several messages in one piece.
class SipStreamFramer
{
public:
    static constexpr std::size_t kDefaultMaxMessageSize = 256 * 1024;

    struct Result
    {
        // The messages completed by this piece, in stream order.
        std::vector<std::string> messages;
        // Set when the stream cannot be framed any more (malformed or oversized); the messages
        // before the fault are still in `messages`. The stream is unusable afterwards.
        std::optional<std::string> error;
    };

    explicit SipStreamFramer(std::size_t maxMessageSize = kDefaultMaxMessageSize);

    Result feed(std::string_view bytes);

    // Bytes held of a message not yet complete (keep-alive line ends excluded).
    std::size_t pending() const { return m_buffer.size() - m_start; }
    bool failed() const { return m_error.has_value(); }

private:
    bool takeMessage(std::string &message);

    std::size_t m_maxMessageSize;
    std::string m_buffer;
    std::size_t m_start = 0;
    std::optional<std::string> m_error;
};

} // namespace talvenet
