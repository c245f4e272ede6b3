// libFuzzer target: the first byte picks a start rule that has a fast reader, the rest is the
// text. Whenever the fast reader gives a value, the grammar engine must match the same text and
// give the same value (records, URIs and headers compared by content).
#include "support/talvenet/grammar_result_diff.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/fast/fast_paths.h"
#include "talvenet/grammar/grammar_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto rules = talvenet::fast::rulesWithReaders();
    const std::string rule(rules[data[0] % rules.size()]);
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::optional<talvenet::GrammarValue> fast = talvenet::fast::parse(text, rule);
    if (!fast)
        return 0;
    talvenet::GrammarParser parser;
    talvenet::GrammarValue slow;
    try {
        slow = parser.parse(text, rule);
    } catch (const talvenet::FormatException &error) {
        std::fprintf(stderr, "%s: the fast reader matched, the grammar threw %s\n", rule.c_str(),
                     error.what());
        std::abort();
    }
    if (!parser.success) {
        std::fprintf(stderr, "%s: the fast reader matched, the grammar did not\n", rule.c_str());
        std::abort();
    }
    const std::string difference = talvenet::testing::grammarResultDifference(*fast, slow);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s: %s\n", rule.c_str(), difference.c_str());
        std::abort();
    }
    return 0;
}
