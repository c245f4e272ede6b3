/*
 * Tests the grammar engine apart from the meaning of single SIP rules: parser state, start rule
 * lookup, memoisation, error messages, value building and the memo table. Checks on names, lexemes
 * and starting state use the built-in SIP grammar. Where the engine's own steps matter, a test
 * builds a tiny grammar from a RuleSet, whose actions count their runs or note what they were
 * given, so that skipped work becomes visible.
 */
#include "sip_grammar/grammar_test_util.h"

#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/memo_table.h"
#include "talvenet/grammar/rule_builder.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

using namespace g;

TEST(Engine, NewParserStartsClean)
{
    GrammarParser parser;
    EXPECT_TRUE(parser.success);
    // -1 stands for no byte to read, here before a text is set and later at the end of one.
    EXPECT_EQ(parser.currentByte(), -1);
    EXPECT_EQ(parser.cursor(), 0);
    EXPECT_TRUE(parser.errors().empty());
    EXPECT_TRUE(parser.expectedNames().empty());
    EXPECT_FALSE(parser.lexeme().has_value());
}

TEST(Engine, FreshRecordHoldsNothingButEmptyMaps)
{
    GrammarParser parser;
    const ParsedData &d = parser.data();
    EXPECT_FALSE(d.host || d.port || d.host_type || d.cseq || d.method_text || d.reason_phrase ||
                 d.uri || d.scheme || d.user || d.status_code || d.stale || d.algorithm ||
                 d.call_id || d.display_name || d.nonce || d.from_tag || d.opaque || d.password ||
                 d.protocol || d.realm || d.expires || d.refresher || d.branch || d.tag ||
                 d.to_tag || d.event || d.uuid);
    // These two maps are held by pointer and must exist from the start, so they are checked for
    // null before being read.
    ASSERT_TRUE(d.uri_params && d.params);
    EXPECT_TRUE(d.uri_params->empty() && d.params->empty() && d.uri_headers.empty() &&
                d.auth_params.empty() && d.header_entries.empty() && d.qop.empty());
}

TEST(Engine, TokenOnAbcEndsAtThree)
{
    GrammarParser parser;
    EXPECT_EQ(parser.parse("abc", "token"), GrammarValue("abc"));
    EXPECT_TRUE(parser.success);
    // The cursor is an offset one past the last byte matched, so three bytes read from offset 0
    // leave it at 3.
    EXPECT_EQ(parser.cursor(), 3);
    EXPECT_EQ(parser.currentByte(), -1);
}

TEST(Engine, EmptyTextFailsByteRulesAndMatchesEmptyRules)
{
    for (const char *rule : {"token", "DIGIT", "CRLF", "LWS", "quoted_string", "Method"}) {
        const Outcome o = run("", rule);
        EXPECT_FALSE(o.success) << rule;
        EXPECT_EQ(o.position(), 0) << rule;
    }
    // SWS may match nothing, so on empty text it succeeds with a null value, while the rules above
    // need at least one byte.
    const Outcome sws = run("", "SWS");
    EXPECT_TRUE(sws.success);
    EXPECT_TRUE(sws.value.isNull());
}

TEST(Engine, UnknownRuleRunsNothing)
{
    GrammarParser parser;
    // The name is checked before parsing begins, so the exception leaves the cursor and the data
    // record untouched.
    EXPECT_THROW(parser.parse("abc", "Foo"), std::invalid_argument);
    EXPECT_EQ(parser.cursor(), 0);
    EXPECT_FALSE(parser.data().method_text);
}

TEST(Engine, StartRuleTableHasTheFixedNames)
{
    const auto &names = sipStartRuleNames();
    EXPECT_EQ(names.size(), 225u);
    EXPECT_EQ(names.front(), "CRLF");
    EXPECT_EQ(names.back(), "early_flag");
    // A set drops duplicates, so the same size as the list proves that each name is unique.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 225u);
    const CompiledGrammar &grammar = CompiledGrammar::sip();
    // Sub-rules are reachable only from other rules.
    for (const char *name : {"addr_spec", "hosttoken", "other_transport", "CSeq_method",
                             "content_coding", "auth_param_name"})
        EXPECT_EQ(grammar.startRuleIndex(name), -1) << name;
}

TEST(Engine, LexemeTableHasTwentyNineDisplayNames)
{
    const CompiledGrammar &grammar = CompiledGrammar::sip();
    ASSERT_EQ(grammar.lexemeCount(), 29);
    // Display names are quoted and show control characters as escapes: this one is six characters
    // long, with backslashes and letters in place of a real CR and LF. Entry 12 is one backslash
    // between quotes.
    EXPECT_EQ(grammar.lexemeDisplay(0), "'\\r\\n'");
    EXPECT_EQ(grammar.lexemeDisplay(6), "'\\t'");
    EXPECT_EQ(grammar.lexemeDisplay(10), "'%'");
    EXPECT_EQ(grammar.lexemeDisplay(12), "'\\'");
    EXPECT_EQ(grammar.lexemeDisplay(18), "'INVITE'");
    EXPECT_EQ(grammar.lexemeDisplay(28), "'early-only'");
}

// A small grammar to watch the engine itself: "r" tries a memoised rule twice at the same spot.
struct CountingGrammar
{
    // Counts how often item's action ran. A memo hit skips the action and leaves the count alone.
    int runs = 0;
    std::unique_ptr<CompiledGrammar> grammar;

    CountingGrammar()
    {
        // The action of item captures this, so the object must stay where it was constructed and
        // not be moved.
        RuleSet rules;
        rules.rule("item", seq({ch('a'), ch('b')})).memo().then([this](const Match &m) {
            ++runs;
            return GrammarValue(m.text());
        });
        rules.rule("first", seq({ref("item"), ch('x')}));
        rules.rule("second", seq({ref("item"), ch('y')}));
        // The third alternative repeats the first on purpose, to bring item to the same position a
        // third time.
        rules.rule("r", choice({ref("first"), ref("second"), ref("first")}));
        rules.rule("bee", ch('b'));
        rules.rule("opt", seq({opt(seq({ch('a'), ref("bee")})), ch('c')}));
        rules.rule("anycase", litAnyCase("sip"));
        rules.rule("exact", lit("early-only"));
        // Only the rules listed here can start a parse; first, second and bee are reached through
        // other rules.
        grammar = std::make_unique<CompiledGrammar>(
            rules, std::vector<std::string>{"r", "item", "opt", "anycase", "exact"},
            std::vector<std::pair<std::string, std::string>>{});
    }
};

TEST(Engine, MemoSwitchesOnAtFirstReentryAndThenSkipsActions)
{
    CountingGrammar g;
    GrammarParser parser(*g.grammar);
    // "first" runs item (fresh), fails on 'x'; "second" re-enters item at 0: memo switches on and
    // the rule runs again; the third alternative re-enters once more and hits the memo.
    parser.parse("abz", "r");
    EXPECT_FALSE(parser.success);
    EXPECT_TRUE(parser.memoEnabled("item"));
    // Three entries give two runs: the fresh one and the one at the first re-entry. The third
    // takes the stored result.
    EXPECT_EQ(g.runs, 2);

    // The text "abx" matches in the first alternative, so item is never entered twice at one
    // position and the memo stays off.
    g.runs = 0;
    GrammarParser forward(*g.grammar);
    forward.parse("abx", "r");
    EXPECT_TRUE(forward.success);
    EXPECT_FALSE(forward.memoEnabled("item"));
    EXPECT_EQ(g.runs, 1);
}

TEST(Engine, MemoHitRestoresCursorAndValue)
{
    CountingGrammar g;
    GrammarParser parser(*g.grammar);
    const GrammarValue value = parser.parse("aby", "r");
    EXPECT_TRUE(parser.success);
    EXPECT_EQ(parser.cursor(), 3);
    // In "aby" the first alternative fails at 'y' and the second starts over at 0. Its value is a
    // list of item's action result "ab" and the plain "y", so a failed alternative leaves nothing
    // behind in the value or the cursor.
    EXPECT_EQ(value, GrammarValue(GrammarList{GrammarValue("ab"), GrammarValue("y")}));
}

TEST(Engine, OptionalFailureIsMutedAtItsStartButNotDeeper)
{
    CountingGrammar g;
    {
        GrammarParser parser(*g.grammar);
        parser.parse("x", "opt");
        ASSERT_EQ(parser.errors().size(), 1u);
        // Only "c" is expected: the optional "a" failing where it was tried is not recorded.
        EXPECT_EQ(parser.errors()[0].message, "Expected c but found 'x'");
    }
    {
        GrammarParser parser(*g.grammar);
        parser.parse("ax", "opt");
        // Here the 'a' matched, so the failure lies at offset 1, beyond the start of the optional
        // part, and is recorded. The parser then goes back to try 'c' at 0, but the error reported
        // is the one furthest into the text.
        EXPECT_EQ(parser.errors()[0].message, "Expected b but found 'x'");
        EXPECT_EQ(parser.errors()[0].position, 1);
    }
}

TEST(Engine, AnyCaseLiteralYieldsTheGrammarsSpelling)
{
    CountingGrammar g;
    GrammarParser parser(*g.grammar);
    // Case is ignored when matching, but the value is "sip" as written in the grammar and not the
    // "SIP" that was read. The exact literal below refuses other case and also a text that ends
    // one byte too early.
    EXPECT_EQ(parser.parse("SIP", "anycase"), GrammarValue("sip"));
    EXPECT_TRUE(parser.success);
    parser.parse("EARLY-ONLY", "exact");
    EXPECT_FALSE(parser.success);
    parser.parse("early-onl", "exact");
    EXPECT_FALSE(parser.success);
}

TEST(Engine, ChoiceSkipsAlternativesThatCannotBeginWithTheByte)
{
    // "?" begins no token character: only token's own names are recorded, none of the
    // alternatives inside it ran.
    GrammarParser parser;
    parser.parse("?", "token");
    EXPECT_EQ(parser.expectedNames().size(), 11u);
}

// Values are built only for readers: an action that reads the value always gets it, one that
// reads only the text never does, and a start rule's own value is whole whoever calls it inside.
TEST(Engine, ValuesAreBuiltForTheirReadersOnly)
{
    GrammarValue seenByReader;
    // Starts as true so that the test also fails if the action never runs.
    bool textOnlySawValue = true;
    RuleSet rules;
    rules.rule("pair", seq({ch('a'), ch('b')})).then([&](const Match &m) {
        seenByReader = m.value();
        return GrammarValue(m.text());
    });
    rules.rule("outer", seq({ref("pair"), ref("bare")}))
        .then(
            [&](const Match &m) {
                textOnlySawValue = !m.value().isNull();
                return GrammarValue(m.text());
            },
            Reads::textOnly);
    // Has no action. Inside outer nobody reads its list, but as a start rule it must return the
    // full list, as the last check shows.
    rules.rule("bare", plus(ch('c')));
    CompiledGrammar grammar(rules, {"outer", "bare"}, {});

    GrammarParser parser(grammar);
    EXPECT_EQ(parser.parse("abcc", "outer"), GrammarValue("abcc"));
    EXPECT_FALSE(textOnlySawValue);
    EXPECT_EQ(seenByReader, GrammarValue(GrammarList{GrammarValue("a"), GrammarValue("b")}));
    EXPECT_EQ(parser.parse("cc", "bare"),
              GrammarValue(GrammarList{GrammarValue("c"), GrammarValue("c")}));
}

TEST(MemoTable, FindsWhatWasStoredUntilPreparedAgain)
{
    MemoTable table;
    // Only a size hint: 3 slots with 500 positions each store 1500 entries below.
    table.prepare(10);
    EXPECT_EQ(table.find(0, 0), nullptr);
    // Far more entries than the prepared size: the table grows and keeps every one.
    for (int slot = 0; slot < 3; ++slot)
        for (int position = 0; position < 500; ++position)
            table.store(slot, position,
                        {GrammarValue(slot * 1000 + position), position + 1, slot == 1});
    for (int slot = 0; slot < 3; ++slot) {
        for (int position = 0; position < 500; ++position) {
            const MemoTable::Entry *entry = table.find(slot, position);
            ASSERT_NE(entry, nullptr) << slot << " " << position;
            // Slot and position are both part of the value, for example 2007 for slot 2 at
            // position 7, so a mix-up of keys while the table grows would show.
            EXPECT_EQ(entry->value, GrammarValue(slot * 1000 + position));
            EXPECT_EQ(entry->end, position + 1);
            EXPECT_EQ(entry->success, slot == 1);
        }
    }
    EXPECT_EQ(table.find(3, 0), nullptr);
    // Storing under an existing key replaces the value, the end and the success flag.
    table.store(1, 7, {GrammarValue("again"), 9, false});
    EXPECT_EQ(table.find(1, 7)->value, GrammarValue("again"));
    // Preparing again forgets all entries, even with the same size, so results from one text
    // cannot be used for the next.
    table.prepare(10);
    EXPECT_EQ(table.find(1, 7), nullptr);
    EXPECT_EQ(table.find(0, 0), nullptr);
}

TEST(Engine, ParseIntHandlesEmptyOverflowAndLeadingZeros)
{
    EXPECT_EQ(GrammarParser::parseInt(""), 0);
    EXPECT_EQ(GrammarParser::parseInt("007"), 7);
    EXPECT_EQ(GrammarParser::parseInt("99999"), 99999);
    EXPECT_EQ(GrammarParser::parseInt("9223372036854775807"), INT64_MAX);
    // One above INT64_MAX no longer fits and gives 0, as do an empty text and one with a character
    // that is not a digit. A caller cannot tell these cases from a real zero.
    EXPECT_EQ(GrammarParser::parseInt("9223372036854775808"), 0);
    EXPECT_EQ(GrammarParser::parseInt("12345678901234567890"), 0);
    EXPECT_EQ(GrammarParser::parseInt("12a"), 0);
}

TEST(Engine, ByteTextsAreLatin1ForHighBytes)
{
    EXPECT_EQ(GrammarParser::byteText('a'), "a");
    // Built with an explicit length, because a "\0" literal would turn into an empty string.
    EXPECT_EQ(GrammarParser::byteText(0), std::string(1, '\0'));
    // The byte is taken as a Latin-1 code point and written as two UTF-8 bytes: 0xE9 gives 0xC0 +
    // 3 = 0xC3 from its top two bits and 0x80 + 0x29 = 0xA9 from the lower six.
    EXPECT_EQ(GrammarParser::byteText(0xE9), "\xC3\xA9");
    EXPECT_EQ(GrammarParser::byteText(0xFF), "\xC3\xBF");
}

} // namespace
} // namespace talvenet::testing
