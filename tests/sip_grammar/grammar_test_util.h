#pragma once

#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/grammar_parser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet::testing {

// One run of a start rule on a fresh parser, with everything a test looks at afterwards.
struct Outcome
{
    bool success = false;
    GValue value;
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

} // namespace talvenet::testing
