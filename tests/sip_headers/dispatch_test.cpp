// Which alternatives of a header rule's choice are tried for a given first byte. Literals
// matched in any case are reached with either case; exact literals only as written.
#include "talvenet/grammar/compiled_grammar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using talvenet::CompiledGrammar;
using talvenet::DispatchTable;
using Alternatives = std::vector<int>;

constexpr int kEnd = 256;

Alternatives tried(const char *rule, int choice, int byte)
{
    const DispatchTable *table = CompiledGrammar::sip().choiceDispatch(rule, choice);
    if (!table)
        return {-1};
    const auto &alternatives = table->alternatives[table->stateOf[byte]];
    return Alternatives(alternatives.begin(), alternatives.end());
}

struct Case
{
    const char *rule;
    int choice; // the n-th choice inside the rule's body, depth first
    int byte;
    Alternatives alternatives;
};

TEST(HeaderDispatch, FirstByteSelectsTheAlternatives)
{
    const std::vector<Case> cases = {
        // transport: "UDP" / "TCP" / "TLS" / "SCTP" / other_transport
        {"transport", 0, 'u', {0, 4}},
        {"transport", 0, 'T', {1, 2, 4}},
        {"transport", 0, 's', {3, 4}},
        {"transport", 0, 'W', {4}},
        {"transport", 0, ';', {}},
        {"transport", 0, kEnd, {}},
        // via_params: ttl / maddr / received / branch / rport / extension
        {"via_params", 0, 'T', {0, 5}},
        {"via_params", 0, 'm', {1, 5}},
        {"via_params", 0, 'R', {2, 4, 5}},
        {"via_params", 0, 'b', {3, 5}},
        {"via_params", 0, 'x', {5}},
        {"via_params", 0, ';', {}},
        {"protocol_name", 0, 's', {0, 1}},
        {"protocol_name", 0, 'H', {1}},
        // To: addr_spec / name_addr; name_addr may begin with anything (white space before "<")
        {"To", 0, 'S', {0, 1}},
        {"To", 0, '<', {1}},
        {"To", 0, '"', {1}},
        {"To", 0, kEnd, {1}},
        {"to_param", 0, 'T', {0, 1}},
        {"to_param", 0, 'x', {1}},
        // replaces_param: the three flags are exact lower-case literals
        {"replaces_param", 0, 't', {0, 3}},
        {"replaces_param", 0, 'T', {3}},
        {"replaces_param", 0, 'f', {1, 3}},
        {"replaces_param", 0, 'e', {2, 3}},
        {"replaces_param", 0, 'x', {3}},
        // contact_params: "q" is exact, "expires" any case
        {"contact_params", 0, 'q', {0, 2}},
        {"contact_params", 0, 'E', {1, 2}},
        {"contact_params", 0, 'x', {2}},
        {"gen_value", 0, 'a', {0, 1, 2}},
        {"gen_value", 0, '[', {1, 2}},
        {"gen_value", 0, ';', {2}},
        {"challenge", 0, 'd', {0, 1}},
        {"challenge", 0, 'B', {1}},
        {"digest_cln", 0, 'A', {5, 7}},
        {"digest_cln", 0, 'r', {0, 7}},
        {"digest_cln", 0, 'Q', {6, 7}},
        {"digest_cln", 0, 'x', {7}},
        {"subexp_params", 0, 'E', {1, 3}},
        {"subexp_params", 0, 'r', {0, 2, 3}},
        {"subexp_params", 0, 'x', {3}},
        {"subexp_params", 0, ';', {}},
        {"discrete_type", 0, 'T', {0, 6}},
        {"discrete_type", 0, 'a', {2, 4, 6}},
        {"discrete_type", 0, 'M', {5, 6}},
        {"discrete_type", 0, 'x', {6}},
        {"disp_type", 0, 'R', {0, 4}},
        {"disp_type", 0, 's', {1, 4}},
        {"disp_type", 0, 'i', {2, 4}},
        {"disp_type", 0, 'A', {3, 4}},
        {"disp_type", 0, 'z', {4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " byte " + std::to_string(c.byte));
        EXPECT_EQ(tried(c.rule, c.choice, c.byte), c.alternatives);
    }
}

// The printed form of the transport table: one list of lo/hi pairs per state, states ordered by
// their lowest byte.
TEST(HeaderDispatch, TransportTable)
{
    const DispatchTable *table = CompiledGrammar::sip().choiceDispatch("transport", 0);
    ASSERT_NE(table, nullptr);
    const std::vector<std::vector<int>> classes = {
        {0x21, 0x21, 0x25, 0x25, 0x27, 0x27, 0x2A, 0x2B, 0x2D, 0x2E, 0x30,
         0x39, 0x41, 0x52, 0x56, 0x5A, 0x5F, 0x72, 0x76, 0x7A, 0x7E, 0x7E},
        {0x53, 0x53, 0x73, 0x73},
        {0x54, 0x54, 0x74, 0x74},
        {0x55, 0x55, 0x75, 0x75},
    };
    EXPECT_EQ(table->classes(), classes);
    EXPECT_EQ(table->alternativesOfClass(0), (std::vector<int>{4}));
    EXPECT_EQ(table->alternativesOfClass(1), (std::vector<int>{3, 4}));
    EXPECT_EQ(table->alternativesOfClass(2), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(table->alternativesOfClass(3), (std::vector<int>{0, 4}));
}

} // namespace
