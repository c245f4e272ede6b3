/*
 * Formats an error cause as one line of text, writing "null" for each unset field.
 */
#include "talvenet/event_manager/error_cause.h"

namespace talvenet {

std::string ErrorCause::toString() const
{
    return "Code: [" + (status_code ? std::to_string(*status_code) : std::string("null")) +
           "], Cause: " + cause.value_or("null") + ", Reason: " + reason_phrase.value_or("null");
}

} // namespace talvenet
