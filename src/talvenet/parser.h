#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace talvenet {

class IncomingMessage;
class UserAgentInterface;

// Reads one received SIP text into an IncomingRequest or IncomingResponse; unreadable text is
// logged at error level and yields nothing.
std::shared_ptr<IncomingMessage> parseMessage(const std::string &data, UserAgentInterface *ua);
// As above, for a text the caller hands over: it becomes the message's data without a copy.
std::shared_ptr<IncomingMessage> parseMessage(std::string &&data, UserAgentInterface *ua);

namespace message_parser {

constexpr std::int64_t kEndOfHeaders = -2;
constexpr std::int64_t kMalformed = -1;

// Index of the CRLF that ends the header starting at `start` (folded lines included),
// kEndOfHeaders when an empty line starts there, kMalformed when no CRLF ends it.
std::int64_t getHeader(std::string_view data, std::size_t start);

// Stores (and for the headers the stack needs at once, parses) the header in [start, end).
// Returns nothing on success, else the error text: error parsing header "<name as written>".
std::optional<std::string> parseHeader(IncomingMessage &message, std::string_view data,
                                       std::size_t start, std::size_t end);

} // namespace message_parser

} // namespace talvenet
