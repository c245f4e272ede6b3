#pragma once

// Readers of the host forms of the SIP grammar: host names, dotted IPv4 addresses and IPv6
// addresses, each matched exactly as the grammar's ordered choices match them.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvenet::fast {

class FastScanner;

// Ends of the matches of the hostname, IPv4address, IPv6address and IPv6reference rules from
// `from`, or npos when the rule does not match there.
std::size_t hostnameEnd(std::string_view text, std::size_t from);
std::size_t ipv4End(std::string_view text, std::size_t from);
std::size_t ipv6End(std::string_view text, std::size_t from);
std::size_t ipv6ReferenceEnd(std::string_view text, std::size_t from);

// A host as the host rule gives it: a host name lower-cased, an address as written.
struct Host
{
    std::string text;
    const char *type; // "domain", "IPv4" or "IPv6"
};

// The host rule (a host name, an IPv4 address or a bracketed IPv6 address); gives up on the
// token the rule takes as a last resort.
Host readHost(FastScanner &s);

} // namespace talvenet::fast
