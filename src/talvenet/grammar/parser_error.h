#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvenet {

// One parse error; positions are byte offsets into the UTF-8 input.
struct GrammarParserError
{
    enum Kind { Expected = 1, Unexpected = 4 };

    int kind = Expected;
    std::string message;
    int start = 0;
    int position = 0;

    bool operator==(const GrammarParserError &other) const
    {
        return kind == other.kind && position == other.position && start == other.start &&
               message == other.message;
    }
};

struct GrammarParserErrorHash
{
    std::size_t operator()(const GrammarParserError &error) const;
};

// An error as handed to the formatter.
class ParserErrorMessage
{
public:
    // Throws std::invalid_argument naming "end" or "start" for impossible positions.
    ParserErrorMessage(std::string message, int start, int end);

    const std::string &message() const { return m_message; }
    int start() const { return m_start; }
    int end() const { return m_end; }

private:
    std::string m_message;
    int m_start;
    int m_end;
};

struct ParserErrorFormatter
{
    // One printable line per message: "Format exception: " and the message.
    static std::vector<std::string> format(const std::vector<ParserErrorMessage> &messages);
};

} // namespace talvenet
