#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenet {

// Declaration order is significant: lookups by name try the values in this order.
enum class SipMethod {
    ACK,
    BYE,
    CANCEL,
    GET,
    INFO,
    INVITE,
    MESSAGE,
    NOTIFY,
    OPTIONS,
    REGISTER,
    REFER,
    UPDATE,
    SUBSCRIBE,
};

// "SipMethod.INVITE": the form used in log lines.
std::string toString(SipMethod method);

struct SipMethodHelper
{
    // Case-insensitive; extension methods have no value.
    static std::optional<SipMethod> fromString(std::optional<std::string_view> text);
    // The wire name, "INVITE".
    static std::string_view getName(SipMethod method);
};

enum class Direction { incoming, outgoing };
std::string toString(Direction direction);

enum class Originator { local, remote, system };
std::string toString(Originator originator);

} // namespace talvenet
