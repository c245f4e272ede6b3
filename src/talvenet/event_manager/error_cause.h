#pragma once

#include <optional>
#include <string>

namespace talvenet {

// Why something failed: a SIP status, a WebSocket close code or 0 for a local close.
struct ErrorCause
{
    std::optional<int> status_code;
    std::optional<std::string> cause;
    std::optional<std::string> reason_phrase;

    // "Code: [486], Cause: Busy, Reason: null"
    std::string toString() const;
    bool operator==(const ErrorCause &) const = default;
};

} // namespace talvenet
