/*
 * Hashes parse errors, checks the positions of errors handed to the formatter, and turns those
 * errors into printable lines in their given order.
 */
#include "talvenet/grammar/parser_error.h"

#include <functional>
#include <stdexcept>

namespace talvenet {

std::size_t GrammarParserErrorHash::operator()(const GrammarParserError &error) const
{
    // Mixes the same four fields that operator== compares, so equal errors hash equal.
    std::size_t h = std::hash<std::string>()(error.message);
    h = h * 31 + std::hash<int>()(error.kind);
    h = h * 31 + std::hash<int>()(error.start);
    return h * 31 + std::hash<int>()(error.position);
}

ParserErrorMessage::ParserErrorMessage(std::string message, int start, int end)
    : m_message(std::move(message))
    , m_start(start)
    , m_end(end)
{
    // Checked before start, so (0, -1) reports "end"; start == end, an empty span, is accepted.
    if (end < 0)
        throw std::invalid_argument("end");
    if (start < 0 || start > end)
        throw std::invalid_argument("start");
}

std::vector<std::string>
ParserErrorFormatter::format(const std::vector<ParserErrorMessage> &messages)
{
    // The messages are located against an empty source, so no line, column or excerpt is added.
    std::vector<std::string> lines;
    lines.reserve(messages.size());
    for (const ParserErrorMessage &message : messages)
        lines.push_back("Format exception: " + message.message());
    return lines;
}

} // namespace talvenet
