#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace talvenet {

// The reason phrase the stack writes for a status code without a phrase of its own; nothing for
// a code outside the table.
std::optional<std::string_view> reasonPhrase(int statusCode);

// Every (code, phrase) pair of the table, in ascending code order.
const std::vector<std::pair<int, std::string_view>> &reasonPhrases();

// Cause words for failed requests, in table order, each with the status codes it covers.
struct SipErrorCause
{
    std::string_view cause;
    std::vector<int> codes;
};
const std::vector<SipErrorCause> &sipErrorCauses();

} // namespace talvenet
