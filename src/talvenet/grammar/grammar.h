#pragma once

#include "talvenet/grammar/value.h"

#include <functional>
#include <string_view>

namespace talvenet {

// The one entry through which the stack runs the SIP grammar over a text.
class Grammar
{
public:
    // Runs the named start rule over text and returns its value; only a matching prefix is
    // read. On no match it hands two diagnostic lines to the diagnostics sink and throws
    // FormatException with an empty message. A name that is no start rule throws
    // std::invalid_argument "Invalid rule name: X." and writes nothing. Exceptions from rule
    // actions (a malformed UTF-8 text) pass through.
    static GrammarValue parse(std::string_view text, std::string_view startRule);

    // Where the diagnostic lines go (one call per line). By default they are debug events of the
    // stack's logger, and are not even built while no listener hears debug events. Control bytes
    // other than tab in them are escaped, so received text cannot drive a terminal.
    using OutputSink = std::function<void(std::string_view line)>;
    static void setOutputSink(OutputSink sink);
};

} // namespace talvenet
