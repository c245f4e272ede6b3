#pragma once

// Readers of the parts that many header values share: name-addresses, generic parameters, quoted
// strings and method names. Each writes the result record exactly as the grammar's rules and
// actions for the same text do, or gives up (see FastScanner).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "talvenet/uri.h"

#include <optional>

namespace talvenet {
struct ParsedData;
}

namespace talvenet::fast {

class FastScanner;

// [display-name] "<" SIP-URI ">" and the blanks after it, the name into the record's
// display_name. The text must not begin with white space. When addrSpecFirst, a bare SIP URI
// (without its parameters, which belong to the header) is read first, as the grammar tries it.
// Nothing when the reader gave up.
std::optional<URI> readNameAddr(FastScanner &s, ParsedData &data, bool addrSpecFirst);

// token [ "=" ( token / quoted-string ) ]: the name and the value as written.
struct GenericParam
{
    std::string_view name;
    std::optional<std::string_view> value;
};
GenericParam readGenericParam(FastScanner &s);
// The same into the record's params (and its branch), as the grammar's action writes it.
void readGenericParam(FastScanner &s, ParsedData &data);
// The same straight into the parameters of a header, for a rule whose record nobody reads.
void readGenericParam(FastScanner &s, ParamMap &params);

// A quoted string from its opening quote: the text with both quotes, or the text between them
// with every escaped character standing for itself. The text may hold UTF-8 characters.
std::string_view readQuoted(FastScanner &s);
std::string unquoted(std::string_view quoted);

// A method name: one of the nine known names, which wins even inside a longer token, or a token.
std::string_view readMethod(FastScanner &s);

// A plus(DIGIT) run as the grammar's number actions read it.
std::int64_t readNumber(FastScanner &s);

} // namespace talvenet::fast
