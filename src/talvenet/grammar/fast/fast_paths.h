#pragma once

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/value.h"
#include "talvenet/header_entries.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace talvenet::fast {

// The value the grammar gives for the common shapes of the busiest start rules (the first line,
// Via, From, To, Contact, Call-ID, CSeq and the other headers of everyday traffic), read directly
// from the text without the grammar engine. Nothing when the rule has no fast reader or the text
// is not of a shape the reader follows; the caller then runs the grammar. A value given here is
// always the value the grammar gives for the same text and start rule.
std::optional<GrammarValue> parse(std::string_view text, std::string_view startRule);

// The header entries that the Contact rule (contact true) or the Record_Route rule puts in its
// result, one per address, for the shapes the fast reader follows; nothing otherwise.
std::optional<HeaderEntries> addressEntries(std::string_view text, bool contact);

// The start rules that have a fast reader.
std::span<const std::string_view> rulesWithReaders();

} // namespace talvenet::fast
