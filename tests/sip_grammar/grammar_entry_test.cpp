/*
 * Checks how the grammar's entry point reports failure, and the small error types behind it.
 * Grammar::parse returns a value when the rule matches a prefix, throws an empty FormatException
 * when it does not, and throws std::invalid_argument for an unknown rule name. A mismatch also
 * produces two lines, the input with its rule and then the error message; a CapturedOutput
 * collects them where a test declares one, and otherwise they become debug events of the logger.
 * The same failures are read again through run, which exposes the message, kind and byte position
 * that the exception leaves out.
 */
#include "sip_grammar/grammar_test_util.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/parser_error.h"
#include "talvenet/logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <unordered_set>

namespace talvenet::testing {
namespace {

// One text that must fail. The message is the raw one, before control bytes are escaped for
// printing, and the position is a byte offset.
struct FailureCase
{
    std::string text;
    std::string rule;
    std::string message;
    int position;
};

// The printed form of a line: control bytes other than tab escaped.
std::string printed(const std::string &line)
{
    std::string out;
    // The loop variable is unsigned so that bytes from 128 up stay above 0x20. As signed values
    // they would be negative and UTF-8 text would be escaped as control bytes.
    for (unsigned char c : line) {
        // Newline and carriage return are also below 0x20, so their short forms must be tested
        // before the general range.
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            // A backslash, an x, two hex digits and the terminator take five bytes, so eight are
            // enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += char(c);
    }
    return out;
}

// Without a sink of its own, the two lines are debug events of the stack's logger; nothing goes
// to the standard output, and nothing is built while no listener hears debug events.
TEST(ParseFailure, DiagnosticsGoToTheLoggerNotToTheOutput)
{
    std::vector<LogEvent> events;
    const auto id = logger().addListener([&](const LogEvent &e) { events.push_back(e); });
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(Grammar::parse(";", "token"), FormatException);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The listener holds a reference to events and must go before the first ASSERT, which can
    // leave the function early and destroy the vector while the logger still calls it.
    logger().removeListener(id);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].level, LogLevel::debug);
    EXPECT_EQ(events[0].message, "input => ;, rule => token");
    EXPECT_EQ(events[1].message,
              "Format exception: Expected !, %, ', *, +, -, ., _, `, alphanum, ~ but found ';'");

    // Cleared so that the final check sees just what the second listener receives.
    events.clear();
    // This listener asks for warnings and above, so the two debug events must not reach it.
    const auto quiet =
        logger().addListener([&](const LogEvent &e) { events.push_back(e); }, LogLevel::warning);
    EXPECT_THROW(Grammar::parse(";", "token"), FormatException);
    logger().removeListener(quiet);
    EXPECT_TRUE(events.empty());
}

TEST(ParseFailure, PrintsTwoLinesAndThrowsAnEmptyFormatException)
{
    // The position is where reading got stuck, not where the rule began: in "\"abc" the opening
    // quote and three letters are consumed, so the missing quote is reported at 4. A literal fails
    // as a whole, so "REGISTEX" is reported at 0 with 'R', although seven of its letters fit.
    const std::vector<FailureCase> cases = {
        FailureCase{";", "token", "Expected !, %, ', *, +, -, ., _, `, alphanum, ~ but found ';'",
                    0},
        FailureCase{"x", "WSP", "Expected ' ', '\\t' but found 'x'", 0},
        FailureCase{"\\\n", "quoted_pair", "Expected '\\' but found '\\n'", 1},
        FailureCase{"", "token",
                    "Expected !, %, ', *, +, -, ., _, `, alphanum, ~ but found end of file", 0},
        // A byte above 127 is shown as the Latin-1 character of its code; positions are bytes.
        FailureCase{"\xC3\xA9;", "token",
                    "Expected !, %, ', *, +, -, ., _, `, alphanum, ~ but found '\xC3\x83'", 0},
        FailureCase{"\"abc", "quoted_string", "Expected DQUOTE but found end of file", 4},
        FailureCase{"\r\nx", "LWS", "Expected ' ', '\\t' but found 'x'", 2},
        FailureCase{"\xC3x", "UTF8_NONASCII", "Expected UTF8_CONT but found 'x'", 1},
        FailureCase{"\x01", "qdtext", "Unexpected '\x01'", 0},
        FailureCase{"", "qdtext", "Unexpected end of file", 0},
        FailureCase{"\tx", "Method",
                    "Expected !, %, ', 'ACK', 'BYE', 'CANCEL', 'INVITE', 'NOTIFY', 'OPTIONS', "
                    "'REFER', 'REGISTER', 'SUBSCRIBE', *, +, -, ., _, `, alphanum, ~ but found "
                    "'\\t'",
                    0},
        FailureCase{"REGISTEX", "REGISTERm", "Expected 'REGISTER' but found 'R'", 0},
        FailureCase{"x", "EQUAL", "Expected = but found 'x'", 0}};
    // Being a lambda, it confines a failed ASSERT or FAIL to one case; the loop goes on with the
    // next.
    auto check = [](const FailureCase &c) {
        CapturedOutput out;
        try {
            Grammar::parse(c.text, c.rule);
            FAIL() << "no exception";
        } catch (const FormatException &e) {
            // The exception carries no text, so a caller who wants the reason has to take it from
            // the diagnostics or the parser's errors.
            EXPECT_STREQ(e.what(), "");
        }
        ASSERT_EQ(out.lines.size(), 2u);
        // The expected lines go through the same escaping as the real ones, since some inputs and
        // messages contain control bytes.
        EXPECT_EQ(out.lines[0], printed("input => " + c.text + ", rule => " + c.rule));
        EXPECT_EQ(out.lines[1], printed("Format exception: " + c.message));

        const Outcome o = run(c.text, c.rule);
        EXPECT_FALSE(o.success);
        ASSERT_EQ(o.errors.size(), 1u);
        EXPECT_EQ(o.errors[0].message, c.message);
        EXPECT_EQ(o.errors[0].position, c.position);
        // For these errors the start and the position are the same byte.
        EXPECT_EQ(o.errors[0].start, c.position);
        // Kind 1 goes with the messages that list expected names, kind 4 with those that just say
        // what was unexpected.
        EXPECT_EQ(o.errors[0].kind, c.message.rfind("Unexpected", 0) == 0 ? 4 : 1);
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.text);
        check(c);
    }
}

TEST(GrammarEntry, PrefixMatchIgnoresTheRestAndPrintsNothing)
{
    CapturedOutput out;
    const GrammarValue value = Grammar::parse("abc def", "token");
    EXPECT_EQ(value, GrammarValue("abc"));
    EXPECT_TRUE(out.lines.empty());
}

TEST(GrammarEntry, UnknownRuleNameThrowsArgumentErrorAndPrintsNothing)
{
    CapturedOutput out;
    // CSeq_method is a rule of the compiled grammar and still no valid name here: the entry
    // accepts a set of start rules, not every rule. The empty name is treated like any other
    // unknown one.
    for (const char *name : {"Foo", "addr_spec", "hosttoken", "CSeq_method", ""}) {
        try {
            Grammar::parse("abc", name);
            FAIL() << name;
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "Invalid rule name: " + std::string(name) + ".");
        }
    }
    // The name is rejected before any parsing, so the two diagnostic lines do not appear.
    EXPECT_TRUE(out.lines.empty());
}

TEST(GrammarEntry, EchoedInputEscapesControlBytesButKeepsTabs)
{
    CapturedOutput out;
    EXPECT_THROW(Grammar::parse(";\x1b[31m\tred\r\n", "token"), FormatException);
    ASSERT_EQ(out.lines.size(), 2u);
    // The escape byte is written with upper-case hex digits, CR and LF get their short forms, and
    // the tab passes unchanged.
    EXPECT_EQ(out.lines[0], "input => ;\\x1B[31m\tred\\r\\n, rule => token");
    // The error text itself keeps the control byte; only the printed line escapes it.
    EXPECT_THROW(Grammar::parse("\x1b", "qdtext"), FormatException);
    // The captured lines accumulate: the first failure left indexes 0 and 1, so the message of
    // this one is at 3.
    EXPECT_EQ(out.lines[3], "Format exception: Unexpected '\\x1B'");
    EXPECT_EQ(run("\x1b", "qdtext").message(), "Unexpected '\x1b'");
}

TEST(GrammarEntry, SuccessLeavesNoErrors)
{
    GrammarParser parser;
    parser.parse("abc", "token");
    EXPECT_TRUE(parser.success);
    EXPECT_TRUE(parser.errors().empty());
}

TEST(ParserErrors, EqualityAndHashCoverAllFourFields)
{
    const GrammarParserError a{1, "Expected x but found 'y'", 3, 3};
    GrammarParserError b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(GrammarParserErrorHash()(a), GrammarParserErrorHash()(b));
    // Equal errors must also hash alike, or the set would keep both.
    std::unordered_set<GrammarParserError, GrammarParserErrorHash> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    for (int field = 0; field < 4; ++field) {
        // Starting from a new copy each time leaves exactly one field different. Just the
        // comparison is checked for these, because unequal errors are allowed to share a hash.
        GrammarParserError c = a;
        switch (field) {
        case 0:
            c.kind = 4;
            break;
        case 1:
            c.message += "!";
            break;
        case 2:
            c.start = 2;
            break;
        case 3:
            c.position = 4;
            break;
        }
        EXPECT_FALSE(a == c) << field;
    }
}

TEST(ParserErrors, MessageRejectsImpossiblePositions)
{
    // The start may equal the end, even at zero.
    EXPECT_NO_THROW(ParserErrorMessage("m", 0, 0));
    EXPECT_NO_THROW(ParserErrorMessage("m", 2, 5));
    try {
        // Here the start also lies after the end, yet the exception names "end": a negative end is
        // checked before the start is looked at.
        ParserErrorMessage("m", 0, -1);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "end");
    }
    // A negative start and a start after the end are both blamed on "start".
    for (auto [start, end] : {std::pair{-1, 3}, std::pair{4, 3}}) {
        try {
            ParserErrorMessage("m", start, end);
            FAIL();
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "start");
        }
    }
}

TEST(ParserErrors, FormatterWritesOneLinePerMessageWithoutLocation)
{
    // The position 7 does not appear in the output; a line holds just the fixed prefix and the
    // message.
    const auto lines = ParserErrorFormatter::format(
        {ParserErrorMessage("Expected a but found 'b'", 7, 7), ParserErrorMessage("x", 0, 0)});
    EXPECT_EQ(lines, (std::vector<std::string>{"Format exception: Expected a but found 'b'",
                                               "Format exception: x"}));
    EXPECT_TRUE(ParserErrorFormatter::format({}).empty());
}

} // namespace
} // namespace talvenet::testing
