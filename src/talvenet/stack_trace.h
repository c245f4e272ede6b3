#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvenet {

struct Stackframe
{
    std::string file;
    int line = 0;
    bool operator==(const Stackframe &) const = default;
};

// A textual stack trace ("#N  member (scheme:path:line:column)" lines) read into frames, used to
// name the source location of a log call.
class ParsedStackTrace
{
public:
    ParsedStackTrace(std::string trace, int framesToSkip);

    // Parsed on first use; a location without ":" or with a non-numeric line or column throws
    // FormatException.
    const std::vector<Stackframe> &frames() const;
    // At most ten "basename:line" lines, nothing without frames.
    std::optional<std::string> formatStackTrace() const;

private:
    std::string m_trace;
    int m_skip;
    mutable std::optional<std::vector<Stackframe>> m_frames;
};

} // namespace talvenet
