// libFuzzer target: the first byte picks a start rule, the rest is the text to parse.

#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/grammar.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (talvenet::Grammar::setOutputSink([](std::string_view) {}), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const auto &names = talvenet::sipStartRuleNames();
    const std::string &rule = names[data[0] % names.size()];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        talvenet::Grammar::parse(text, rule);
    } catch (const talvenet::FormatException &) {
    } catch (const std::invalid_argument &) {
        // a start rule not defined in this build
    }
    return 0;
}
