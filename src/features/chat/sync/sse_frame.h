#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace halvestra {

// The answer of the event stream has arrived; its body is read next.
struct SseOpened
{
    bool operator==(const SseOpened &) const = default;
};

// A comment line: the PBX's keep-alive.
struct SsePing
{
    bool operator==(const SsePing &) const = default;
};

// One dispatched event: its data lines joined with a line feed.
struct SseData
{
    QString data;
    std::optional<QString> event;
    bool operator==(const SseData &) const = default;
};

using SseFrame = std::variant<SseOpened, SsePing, SseData>;

} // namespace halvestra
