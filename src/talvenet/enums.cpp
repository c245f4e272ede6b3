/*
 * Converts SIP methods, directions and originators to text, and method names back to values, with
 * one table serving both directions for methods.
 */
#include "talvenet/enums.h"

#include <array>

namespace talvenet {

namespace {

// Entry i names the enumerator whose value is i, so a new or moved method has to change here and
// in the enum together.
constexpr std::array<std::string_view, 13> kMethodNames = {
    "ACK",    "BYE",     "CANCEL",   "GET",   "INFO",   "INVITE",    "MESSAGE",
    "NOTIFY", "OPTIONS", "REGISTER", "REFER", "UPDATE", "SUBSCRIBE",
};

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

} // namespace

std::string toString(SipMethod method)
{
    return "SipMethod." + std::string(SipMethodHelper::getName(method));
}

std::optional<SipMethod> SipMethodHelper::fromString(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // Only ASCII letters are folded, whatever the locale: "invite" becomes "INVITE", matches entry
    // 5 and returns SipMethod::INVITE.
    const std::string wanted = upper(*text);
    for (std::size_t i = 0; i < kMethodNames.size(); ++i)
        if (kMethodNames[i] == wanted)
            return static_cast<SipMethod>(i);
    return std::nullopt;
}

std::string_view SipMethodHelper::getName(SipMethod method)
{
    // The view points at a string literal, so it stays valid for the whole run.
    return kMethodNames[static_cast<std::size_t>(method)];
}

std::string toString(Direction direction)
{
    return direction == Direction::incoming ? "Direction.incoming" : "Direction.outgoing";
}

std::string toString(Originator originator)
{
    switch (originator) {
    case Originator::local:
        return "Originator.local";
    case Originator::remote:
        return "Originator.remote";
    case Originator::system:
        return "Originator.system";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace talvenet
