#pragma once

// Helpers shared by the header-rule actions.

#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvenet::header_rules {

std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

// The decimal value of a digit text; 0 when it is empty, not decimal or too large for int64.
std::int64_t decimalValue(std::string_view digits);

// The text form in which a parameter value is written into a header: texts as they are,
// integers in decimal, reals with at least one decimal ("0.5", "0.0", "0.333").
std::optional<std::string> parameterText(const GrammarValue &value);

// The result record of the running parse, as a value.
GrammarValue recordValue(const Match &m);

// A name-address header from the record's uri, display_name and params; none when the record
// has no URI (or the header cannot be made).
GrammarValue buildNameAddr(const ParsedData &data);
GrammarValue buildNameAddr(const Match &m);
// As buildNameAddr, for a record whose address is done with: its URI and display name move into
// the header, and uri, display_name and params are cleared once the header is made.
GrammarValue takeNameAddr(ParsedData &data);

// The header with the tag that a rule of its own read: the tag joins the parameters last (or
// replaces a "tag" parameter in place); -1 when there is no header.
GrammarValue withTagParam(GrammarValue header, const std::optional<std::string> &tag);
// The header, or -1 when there is none.
GrammarValue headerOrMarker(GrammarValue header);

// The record's header entries as a list of {raw, parsed} maps.
GrammarValue headerEntriesValue(const ParsedData &data);
GrammarValue headerEntriesValue(const Match &m);

// Adds an entry for the address just matched (raw is its text) and, when the header could be
// made, clears uri, display_name and params for the next address of the list.
void appendHeaderEntry(ParsedData &data, std::string raw);
void appendHeaderEntry(const Match &m);

} // namespace talvenet::header_rules
