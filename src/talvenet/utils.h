#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QVariant;

namespace talvenet {

class URI;

// Random identifiers, drawn from the installed random source.
std::string createRandomToken(std::size_t length); // [a-z0-9]{length}
std::string newTag();                              // a From/To tag: 10 characters
std::string newUUID();                             // RFC 4122 version 4, lower-case, no braces

// Canonical header name: "call_id" -> "Call-ID", "cseq" -> "CSeq", "x-my-header" -> "X-My-Header".
std::string headerize(std::string_view name);

// Percent-decoding of UTF-8 text; a malformed escape (or bytes that are not UTF-8 once decoded)
// leaves the text unchanged.
std::string decodeURIComponent(std::string_view text);
// Percent-encoding of UTF-8 text as a URI component: everything but letters, digits and
// - _ . ! ~ * ' ( ) becomes "%" and two upper-case hex digits per byte.
std::string encodeURIComponent(std::string_view text);
// The user part as written in a SIP URI.
std::string escapeUser(std::string_view user);
// A dialled target as a SIP URI, or nothing when it cannot form one.
std::optional<URI> normalizeTarget(std::string_view target,
                                   std::optional<std::string_view> domain = std::nullopt);

bool test100(std::string_view code);
bool test1XX(std::string_view code);
bool test2XX(std::string_view code);

// The cause word of a status code, "SIP Failure Code" when no cause covers it.
std::string sipErrorCause(int statusCode);

// Whether a value reads as a number: an invalid QVariant is false, a number is true unless NaN,
// a text when it parses as a floating-point or base-10 integer. Other kinds throw TypeError.
bool isDecimal(const QVariant &value);

std::size_t str_utf8_length(std::string_view utf8);
// 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
std::string calculateMD5(std::string_view utf8);

} // namespace talvenet
