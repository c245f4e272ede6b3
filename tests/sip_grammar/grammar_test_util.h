#pragma once

#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/grammar_parser.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet::testing {

// One run of a start rule on a fresh parser, with everything a test looks at afterwards.
struct Outcome
{
    bool success = false;
    GrammarValue value;
    int cursor = 0;
    std::vector<GrammarParserError> errors;
    std::shared_ptr<ParsedData> data;

    std::string message() const { return errors.empty() ? std::string() : errors[0].message; }
    int position() const { return errors.empty() ? -1 : errors[0].position; }
};

inline Outcome run(std::string_view text, std::string_view rule)
{
    GrammarParser parser;
    Outcome out;
    out.value = parser.parse(text, rule);
    out.success = parser.success;
    out.cursor = parser.cursor();
    out.errors = parser.errors();
    out.data = parser.dataPtr();
    return out;
}

// Collects the diagnostic lines of Grammar::parse for the scope of a test.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        Grammar::setOutputSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedOutput() { Grammar::setOutputSink(nullptr); }
    std::vector<std::string> lines;
};

inline std::vector<std::optional<std::string>> names(std::initializer_list<const char *> list)
{
    std::vector<std::optional<std::string>> out;
    for (const char *name : list)
        out.push_back(name ? std::optional<std::string>(name) : std::nullopt);
    return out;
}

struct TortureLine
{
    std::string file; // the message's file name
    std::string line; // its first line, without the CRLF
};

// The first line of every message in the torture corpus, in folder order.
inline std::vector<TortureLine> tortureFirstLines()
{
    const std::filesystem::path corpus =
        std::filesystem::path(HALVESTRA_SOURCE_DIR) / "tests" / "support" / "sip_torture";
    std::vector<TortureLine> lines;
    if (!std::filesystem::exists(corpus))
        return lines;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".sip")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string message = buffer.str();
        lines.push_back(
            {entry.path().filename().string(), message.substr(0, message.find("\r\n"))});
    }
    return lines;
}

} // namespace talvenet::testing
