#include "talvenet/grammar/uri_parser.h"

#include "talvenet/grammar/grammar.h"
#include "talvenet/uri.h"

namespace talvenet {

std::optional<URI> parseSipUri(std::string_view text)
{
    try {
        const GrammarValue value = Grammar::parse(text, "SIP_URI");
        if (value.isUri() && value.uri())
            return *value.uri();
    } catch (...) {
        // A failed parse (or a malformed escape in the user part) means: no URI.
    }
    return std::nullopt;
}

} // namespace talvenet
