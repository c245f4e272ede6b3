/*
 * Runs the low-level text rules of the SIP grammar (separators, quoted strings, comments, single
 * characters) by name on short inputs and compares success, cursor and value with what is
 * expected. Malformed UTF-8 and rules that may not start a parse are checked through the
 * exceptions they raise. The last test reads the compiled grammar directly: the names used in
 * error messages and the first-byte tables that decide which alternatives of a choice are tried.
 */
#include "sip_grammar/grammar_test_util.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

// One input for one rule; end and value are compared only when matches is true.
struct TextCase
{
    std::string rule;
    std::string text;
    bool matches;
    // Counts bytes, not characters, and input may remain after it: "  :  x" ends at 2 blanks +
    // colon + 2 blanks = 5, with the x unread.
    int end;
    std::string value; // flatText of the value
};

TEST(TextRule, MatchesWithValue)
{
    // HCOLON takes only blanks and tabs before its colon, so a line break there fails, while COLON
    // accepts a folded line on that side as well. LDQUOT takes white space before the quote and
    // RDQUOT after it, so blanks inside a quoted string stay in its value. An OCTET of 0xFF comes
    // back as the two-byte UTF-8 form of U+00FF. In "(a (b) c)" the blank after the inner ")" is
    // consumed with the parenthesis and is missing from the value.
    const std::vector<TextCase> cases = {
        TextCase{"HCOLON", "  :  x", true, 5, ":"},
        TextCase{"HCOLON", "\r\n:", false, 0, ""},
        TextCase{"HCOLON", ":\r\n x", true, 4, ":"},
        TextCase{"COLON", " \r\n\t: y", true, 6, ":"},
        TextCase{"COMMA", ",", true, 1, ","},
        TextCase{"COMMA", " ,\t", true, 3, ","},
        TextCase{"COMMA", "a", false, 0, ""},
        TextCase{"SLASH", " / ", true, 3, "/"},
        TextCase{"STAR", "*", true, 1, "*"},
        TextCase{"LPAREN", "( ", true, 2, "("},
        TextCase{"RPAREN", " )", true, 2, ")"},
        TextCase{"LDQUOT", " \"x", true, 2, "\""},
        TextCase{"LDQUOT", "\" ", true, 1, "\""},
        TextCase{"RDQUOT", "\" x", true, 2, "\""},
        TextCase{"RDQUOT", " \"", false, 0, ""},
        TextCase{"TEXT_UTF8_TRIM", "Hello  world  ", true, 12, "Hello  world"},
        TextCase{"TEXT_UTF8_TRIM", " Hello", false, 0, ""},
        TextCase{"TEXT_UTF8_TRIM", "a\r\n b", true, 5, "a\r\n b"},
        TextCase{"TEXT_UTF8_TRIM", "\xC5\xBC\xC3\xB3\xC5\x82w", true, 7,
                 "\xC5\xBC\xC3\xB3\xC5\x82w"},
        TextCase{"quoted_string_clean", "  \"abc\"", true, 7, "abc"},
        TextCase{"quoted_string_clean", "\"\"", true, 2, ""},
        TextCase{"quoted_string_clean", "\"a\\\"b\"", true, 6, "a\"b"},
        TextCase{"quoted_string_clean", "\"a\\\\b\"", true, 6, "a\\b"},
        TextCase{"quoted_string_clean", "\" a  b \"", true, 8, " a  b "},
        TextCase{"quoted_string_clean", "\r\n \"x\"", true, 6, "x"},
        TextCase{"quoted_string_clean", "\"abc", false, 0, ""},
        TextCase{"LHEX", "0", true, 1, "0"},
        TextCase{"LHEX", "f", true, 1, "f"},
        TextCase{"LHEX", "A", false, 0, ""},
        TextCase{"OCTET", std::string(1, '\0'), true, 1, std::string(1, '\0')},
        TextCase{"OCTET", "\xFF", true, 1, "\xC3\xBF"},
        TextCase{"OCTET", "", false, 0, ""},
        TextCase{"TEXT_UTF8char", "!", true, 1, "!"},
        TextCase{"TEXT_UTF8char", " ", false, 0, ""},
        TextCase{"ctext", "a", true, 1, "a"},
        TextCase{"ctext", "\t", true, 1, " "},
        TextCase{"ctext", "(", false, 0, ""},
        TextCase{"ctext", "\\", false, 0, ""},
        TextCase{"separators", "\t", true, 1, "\t"},
        TextCase{"separators", "{", true, 1, "{"},
        TextCase{"comment", "(a (b) c)", true, 9, "(a (b)c)"},
        TextCase{"comment", "(a", false, 0, ""},
        TextCase{"comment", "(\\)) x", true, 5, "(\\))"}};
    // A failed ASSERT returns from the enclosing function, so keeping the checks in a lambda ends
    // just that case and lets the loop go on.
    auto check = [](const TextCase &c) {
        const Outcome o = run(c.text, c.rule);
        ASSERT_EQ(o.success, c.matches) << c.rule << " on " << c.text;
        if (c.matches) {
            EXPECT_EQ(o.cursor, c.end) << c.rule << " on " << c.text;
            EXPECT_EQ(o.value.flatText(), c.value) << c.rule << " on " << c.text;
        }
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.text);
        check(c);
    }
}

TEST(TextRules, CommentNestsAsAList)
{
    const Outcome o = run("(a (b) c)", "comment");
    ASSERT_TRUE(o.success);
    const GrammarValue &v = o.value;
    // The value has a fixed shape: opening parenthesis, list of contents, closing parenthesis.
    // Blanks around a parenthesis are not part of its item.
    ASSERT_EQ(v.list().size(), 3u);
    EXPECT_EQ(v.at(0), GrammarValue("("));
    EXPECT_EQ(v.at(2), GrammarValue(")"));
    const GrammarList &inner = v.at(1).list();
    // a, the blank, the nested comment (whose LPAREN took the blank before it), c.
    bool nested = false;
    // Searches for the nested comment by its shape, a three-item list starting with "(", so the
    // test does not depend on its position among the text items.
    for (const GrammarValue &item : inner)
        nested =
            nested || (item.isList() && item.list().size() == 3 && item.at(0) == GrammarValue("("));
    EXPECT_TRUE(nested) << v.debugString();
}

TEST(TextRules, DeeplyNestedCommentFailsInsteadOfRecursingWithoutEnd)
{
    // The nesting limit lies between the two depths tried: 60 levels must parse and 65 must fail,
    // although both inputs are balanced.
    const std::string shallow = std::string(60, '(') + std::string(60, ')');
    EXPECT_TRUE(run(shallow, "comment").success);
    const std::string deep = std::string(65, '(') + std::string(65, ')');
    EXPECT_FALSE(run(deep, "comment").success);
    // Being unclosed, this input could not match at any limit; what counts is that the call
    // returns a failure instead of exhausting the stack.
    const std::string flood(200000, '(');
    EXPECT_FALSE(run(flood, "comment").success);
}

TEST(TextRules, QuotedStringCleanWithBrokenUtf8EndsTheParse)
{
    CapturedOutput out;
    // The rule's structure matches here; it is decoding the matched bytes to text that throws. C0
    // 80 is an overlong form, and F5 would start a code point above U+10FFFF.
    EXPECT_THROW(Grammar::parse("\"\xC0\x80\"", "quoted_string_clean"), FormatException);
    EXPECT_THROW(Grammar::parse("\"\xF5\x80\x80\x80\"", "quoted_string_clean"), FormatException);
    EXPECT_THROW(Grammar::parse("a\xFD\x80\x80\x80\x80\x80", "TEXT_UTF8_TRIM"), FormatException);
    EXPECT_TRUE(out.lines.empty());
    // Every rule whose value is its matched text decodes it strictly.
    EXPECT_THROW(Grammar::parse("\"\xC0\x80\"", "quoted_string"), FormatException);
    EXPECT_TRUE(run("\"\xC3\xA9\"", "quoted_string").success);
}

TEST(TextRules, WrappersAreNoStartRules)
{
    // The refusal concerns the rule name, not the input, and is a different exception type from
    // the one for malformed text.
    EXPECT_THROW(GrammarParser().parse("gzip", "content_coding"), std::invalid_argument);
    EXPECT_THROW(GrammarParser().parse("invite", "CSeq_method"), std::invalid_argument);
}

TEST(TextRules, ExpectedNamesAndSeparatorTable)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    EXPECT_EQ(g.expectedNames("HCOLON"), names({":"}));
    EXPECT_EQ(g.expectedNames("COLON"), names({":"}));
    EXPECT_EQ(g.expectedNames("COMMA"), names({","}));
    EXPECT_EQ(g.expectedNames("SLASH"), names({"/"}));
    EXPECT_EQ(g.expectedNames("STAR"), names({"*"}));
    EXPECT_EQ(g.expectedNames("LPAREN"), names({"("}));
    EXPECT_EQ(g.expectedNames("RPAREN"), names({")"}));
    EXPECT_EQ(g.expectedNames("LDQUOT"), names({"DQUOTE"}));
    EXPECT_EQ(g.expectedNames("RDQUOT"), names({"DQUOTE"}));
    EXPECT_EQ(g.expectedNames("comment"), names({"("}));
    EXPECT_EQ(g.expectedNames("OCTET"), names({"OCTET"}));
    EXPECT_EQ(g.expectedNames("quoted_string_clean"), names({"DQUOTE"}));
    // A null entry is an expectation without a name, which is not the same as an empty list.
    for (const char *rule : {"LHEX", "TEXT_UTF8char", "TEXT_UTF8_TRIM", "ctext"})
        EXPECT_EQ(g.expectedNames(rule), names({nullptr})) << rule;
    EXPECT_EQ(g.expectedNames("content_coding"),
              names({"!", "%", "'", "*", "+", "-", ".", "_", "`", "alphanum", "~"}));
    // Each class is a flat list of low/high pairs: here tab, blank and colon, each a range of one.
    EXPECT_EQ(g.entryClasses("HCOLON"),
              (std::vector<std::vector<int>>{{0x09, 0x09, 0x20, 0x20, 0x3A, 0x3A}}));
    // COLON may begin with folded white space, and its entry class is the full range. The first
    // byte therefore rules nothing out, yet the expected name is still ":".
    EXPECT_EQ(g.entryClasses("COLON"), (std::vector<std::vector<int>>{{0, 0x10FFFF}}));

    // Names are in text order, which puts DQUOTE after "@"; the byte classes below go by value, so
    // 0x22 comes third there.
    const auto separatorNames = names({"' '", "'\\t'", "(", ")", ",", "/", ":", ";", "<", "=", ">",
                                       "?", "@", "DQUOTE", "[", "\\", "]", "{", "}"});
    EXPECT_EQ(g.expectedNames("separators"), separatorNames);
    std::vector<std::vector<int>> single;
    for (int b : {0x09, 0x20, 0x22, 0x28, 0x29, 0x2C, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
                  0x40, 0x5B, 0x5C, 0x5D, 0x7B, 0x7D})
        single.push_back({b, b});
    EXPECT_EQ(g.choiceDispatch("separators", 0)->classes(), single);
    EXPECT_EQ(run("a", "separators").message(),
              "Expected ' ', '\\t', (, ), ,, /, :, ;, <, =, >, ?, @, DQUOTE, [, \\, ], {, } but "
              "found 'a'");
    EXPECT_EQ(run("a", "COLON").message(), "Expected : but found 'a'");

    // The item of comment's repetition: a nested comment may begin anywhere, because its
    // opening parenthesis may follow optional white space.
    const DispatchTable *item = g.choiceDispatch("comment", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->classes(),
              (std::vector<std::vector<int>>{
                  {0x00, 0x08, 0x0A, 0x0C, 0x0E, 0x1F, 0x28, 0x29, 0x7F, 0xBF, 0xFE, 0x10FFFF},
                  {0x09, 0x09, 0x0D, 0x0D, 0x20, 0x27, 0x2A, 0x5B, 0x5D, 0x7E, 0xC0, 0xFD},
                  {0x5C, 0x5C}}));
    // Alternatives are numbered in the order they are tried: 0 plain text, 1 a backslash pair, 2 a
    // nested comment. Parentheses are in this class, so plain text can never swallow the one that
    // closes the comment.
    EXPECT_EQ(item->alternativesOfClass(0), (std::vector<int>{2}));
    EXPECT_EQ(item->alternativesOfClass(1), (std::vector<int>{0, 2}));
    EXPECT_EQ(item->alternativesOfClass(2), (std::vector<int>{1, 2}));
}

} // namespace
} // namespace talvenet::testing
