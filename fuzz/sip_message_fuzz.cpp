// Feeds arbitrary bytes to the SIP message parser as a received WebSocket frame, then reads
// every stored header through the lazy header parse, as the layers above it would.
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = [] {
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);
    auto message = talvenet::parseMessage(text, nullptr);
    if (!message)
        return 0;
    std::vector<std::string> names;
    for (const auto &entry : message->headers)
        names.push_back(entry.first);
    for (const auto &name : names) {
        try {
            message->parseHeader(name);
        } catch (const std::invalid_argument &) {
            // A header without a rule of its name: callers never ask for those.
        }
    }
    return 0;
}
