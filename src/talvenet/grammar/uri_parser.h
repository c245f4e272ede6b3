#pragma once

#include <optional>
#include <string_view>

namespace talvenet {

class URI;

// Reads a SIP or SIPS URI with the grammar (start rule "SIP_URI"); nothing when the text does
// not begin with one, when its user part is not valid UTF-8, or when no URI could be built.
// This is what URI::parse runs.
std::optional<URI> parseSipUri(std::string_view text);

} // namespace talvenet
