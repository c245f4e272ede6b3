#pragma once

// The reader of SIP and SIPS URIs: scheme, user (with its escapes) and password, host and port,
// parameters and URI headers.

#include "talvenet/uri.h"

#include <optional>

namespace talvenet {
struct ParsedData;
}

namespace talvenet::fast {

class FastScanner;

// A SIP or SIPS URI with its parameters and headers (the SIP_URI rule), or without them when
// bare (an address without angle brackets, whose ";" belongs to the header around it). The record
// is left as the URI rule leaves it (a password that its userinfo part matched, the parts of the
// URI cleared); the caller stores the URI where the rule would. Nothing when the reader gave up.
std::optional<URI> readSipUri(FastScanner &s, ParsedData &data, bool bare = false);

} // namespace talvenet::fast
