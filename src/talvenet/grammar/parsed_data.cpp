/*
 * Derives the SipMethod from the recorded method text on each call, storing no result.
 */
#include "talvenet/grammar/parsed_data.h"

#include "talvenet/enums.h"

namespace talvenet {

std::optional<SipMethod> ParsedData::method() const
{
    if (!method_text)
        return std::nullopt;
    return SipMethodHelper::fromString(std::string_view(*method_text));
}

} // namespace talvenet
