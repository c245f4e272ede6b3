// Runs one start rule over a text and renders what it produced as short texts, so the header
// tables below can state results compactly:
//   null, true/false, 42, 0.5, "text", [a, b], {key: value}, URI(sip:...), NAH(<sip:...>;tag=1),
//   DATA (the result record itself).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenet {
class GrammarValue;
}

namespace talvenet::testing {

struct ProbeResult
{
    bool matched = false;
    std::string error;              // the failure message when the rule did not match
    std::string value;              // the rendered value of the start rule
    std::vector<std::string> lines; // what the failed parse printed
    // Rendered fields of the result record, keyed by the record's field names.
    std::vector<std::pair<std::string, std::string>> fields;

    std::string field(std::string_view name) const;
};

ProbeResult probe(std::string_view rule, std::string_view text);

// The rendering used by probe, for values obtained otherwise.
std::string renderValue(const GrammarValue &value);

} // namespace talvenet::testing
