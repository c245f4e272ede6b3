#include "sip_grammar/grammar_test_util.h"

#include "talvenet/grammar/compiled_grammar.h"

#include <gtest/gtest.h>

namespace talvenet::testing {
namespace {

struct RuleCase
{
    std::string rule;
    std::string text;
    bool matches;
    int end;           // cursor after a match
    std::string value; // flatText of the value (for matches)
};

TEST(LexicalRule, MatchesPrefixWithValue)
{
    const std::vector<RuleCase> cases = {
        RuleCase{"LWS", " \r\n x", true, 4, " "},
        RuleCase{"LWS", "\r\nx", false, 0, ""},
        RuleCase{"LWS", "  ", true, 2, " "},
        RuleCase{"LWS", "\t\t\r\n\tx", true, 5, " "},
        RuleCase{"LWS", "\r\n", false, 0, ""},
        RuleCase{"SWS", "x", true, 0, ""},
        RuleCase{"EQUAL", " = x", true, 3, "="},
        RuleCase{"EQUAL", "=", true, 1, "="},
        RuleCase{"SEMI", ";", true, 1, ";"},
        RuleCase{"SEMI", " \r\n ; y", true, 6, ";"},
        RuleCase{"token", "a.b-c!d", true, 7, "a.b-c!d"},
        RuleCase{"token_nodot", "a.b-c!d", true, 1, "a"},
        RuleCase{"word", "foo,bar", true, 3, "foo"},
        RuleCase{"word", "a\"<b>:[]{}?/\\c", true, 14, "a\"<b>:[]{}?/\\c"},
        RuleCase{"token", " abc", false, 0, ""},
        RuleCase{"token", "\xC3\xA9", false, 0, ""},
        RuleCase{"alphanum", "\xC3", false, 0, ""},
        RuleCase{"alphanum", "Z", true, 1, "Z"},
        RuleCase{"quoted_string", " \"a\\\"b\"", true, 7, " \"a\\\"b\""},
        RuleCase{"quoted_string", "\"a\r\n b\"", true, 7, "\"a\r\n b\""},
        RuleCase{"quoted_string", "\"a\rb\"", false, 0, ""},
        RuleCase{"quoted_string", "\"\xC5\xBC\"", true, 4, "\"\xC5\xBC\""},
        RuleCase{"quoted_string", "\"\"", true, 2, "\"\""},
        RuleCase{"quoted_pair", "\\\"", true, 2, "\\\""},
        RuleCase{"quoted_pair", "\\\r", false, 0, ""},
        RuleCase{"quoted_pair", "\\\xC3", false, 0, ""},
        RuleCase{"CRLF", "\r\n", true, 2, "\r\n"},
        RuleCase{"CRLF", "\n", false, 0, ""},
        RuleCase{"WSP", "\t", true, 1, "\t"},
        RuleCase{"SP", " ", true, 1, " "},
        RuleCase{"HTAB", " ", false, 0, ""},
        RuleCase{"DQUOTE", "\"", true, 1, "\""},
        RuleCase{"UTF8_CONT", "\x80", true, 1, "\xC2\x80"},
        RuleCase{"UTF8_CONT", "a", false, 0, ""},
        RuleCase{"qdtext", "\t", true, 1, " "},
        RuleCase{"qdtext", "\"", false, 0, ""},
        RuleCase{"qdtext", "\\", false, 0, ""},
        RuleCase{"DIGIT", "7", true, 1, "7"},
        RuleCase{"ALPHA", "7", false, 0, ""},
        RuleCase{"HEXDIG", "F", true, 1, "F"}};
    auto check = [](const RuleCase &c) {
        const Outcome o = run(c.text, c.rule);
        ASSERT_EQ(o.success, c.matches) << c.rule << " on " << c.text;
        if (c.matches) {
            EXPECT_EQ(o.cursor, c.end);
            EXPECT_EQ(o.value.flatText(), c.value);
        } else {
            EXPECT_EQ(o.cursor, 0);
        }
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.text);
        check(c);
    }
}

TEST(LexicalRules, Utf8NonAsciiGivesOneTextPerByte)
{
    const Outcome o = run("\xC3\xA9", "UTF8_NONASCII");
    ASSERT_TRUE(o.success);
    // Each byte becomes the character of its code, not the decoded letter.
    EXPECT_EQ(o.value,
              GrammarValue(GrammarList{GrammarValue("\xC3\x83"), GrammarValue("\xC2\xA9")}));

    const Outcome four = run("\xF0\x9F\x98\x80", "UTF8_NONASCII");
    ASSERT_TRUE(four.success);
    EXPECT_EQ(four.value.list().size(), 4u);
    // Overlong and out-of-range shapes are accepted here; only the shape is checked.
    EXPECT_TRUE(run("\xC0\x80", "UTF8_NONASCII").success);
    EXPECT_TRUE(run("\xFD\x80\x80\x80\x80\x80", "UTF8_NONASCII").success);
    EXPECT_FALSE(run("\xFE\x80", "UTF8_NONASCII").success);
    EXPECT_FALSE(run("\x80", "UTF8_NONASCII").success);
}

TEST(LexicalRules, QuotedPairAndSingleByteValues)
{
    EXPECT_EQ(run("\\\"", "quoted_pair").value,
              GrammarValue(GrammarList{GrammarValue("\\"), GrammarValue("\"")}));
    EXPECT_EQ(run("\r\n", "CRLF").value, GrammarValue("\r\n"));
    EXPECT_EQ(run("\t", "HTAB").value, GrammarValue("\t"));
    EXPECT_EQ(run("\t", "WSP").value, GrammarValue("\t"));
    EXPECT_TRUE(run("x", "SWS").value.isNull());
    EXPECT_EQ(run(" x", "SWS").value, GrammarValue(" "));
}

TEST(LexicalRules, ExpectedNameLists)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    const auto tokenNames = names({"!", "%", "'", "*", "+", "-", ".", "_", "`", "alphanum", "~"});
    EXPECT_EQ(g.expectedNames("token"), tokenNames);
    EXPECT_EQ(g.expectedNames("auth_param_name"), tokenNames);
    EXPECT_EQ(g.expectedNames("token_nodot"),
              names({"!", "%", "'", "*", "+", "-", "_", "`", "alphanum", "~"}));
    EXPECT_EQ(g.expectedNames("word"),
              names({"!", "%", "'",      "(", ")",  "*", "+", "-", ".",        "/", ":", "<",
                     ">", "?", "DQUOTE", "[", "\\", "]", "_", "`", "alphanum", "{", "}", "~"}));
    EXPECT_EQ(g.expectedNames("LWS"), names({"' '", "'\\t'"}));
    EXPECT_EQ(g.expectedNames("WSP"), names({"' '", "'\\t'"}));
    EXPECT_EQ(g.expectedNames("SWS"), names({}));
    EXPECT_EQ(g.expectedNames("EQUAL"), names({"="}));
    EXPECT_EQ(g.expectedNames("SEMI"), names({";"}));
    EXPECT_EQ(g.expectedNames("quoted_string"), names({"DQUOTE"}));
    EXPECT_EQ(g.expectedNames("qdtext"), names({nullptr}));
    EXPECT_EQ(g.expectedNames("UTF8_NONASCII"), names({nullptr}));
    EXPECT_EQ(g.expectedNames("UTF8_CONT"), names({"UTF8_CONT"}));
    EXPECT_EQ(g.expectedNames("quoted_pair"), names({"'\\'"}));
    EXPECT_EQ(g.expectedNames("CRLF"), names({"'\\r\\n'"}));
    EXPECT_EQ(g.expectedNames("HEXDIG"), names({nullptr}));
    EXPECT_EQ(g.expectedNames("Method"),
              names({"!",          "%",           "'",        "'ACK'",     "'BYE'",
                     "'CANCEL'",   "'INVITE'",    "'NOTIFY'", "'OPTIONS'", "'REFER'",
                     "'REGISTER'", "'SUBSCRIBE'", "*",        "+",         "-",
                     ".",          "_",           "`",        "alphanum",  "~"}));
}

TEST(LexicalRules, DispatchTablesOfTokenAndUtf8)
{
    const CompiledGrammar &g = CompiledGrammar::sip();
    // The entry of token: every token byte in one list.
    EXPECT_EQ(
        g.entryClasses("token"),
        (std::vector<std::vector<int>>{{0x21, 0x21, 0x25, 0x25, 0x27, 0x27, 0x2A, 0x2B, 0x2D, 0x2E,
                                        0x30, 0x39, 0x41, 0x5A, 0x5F, 0x7A, 0x7E, 0x7E}}));
    // The item of token's repetition: one list per alternative, alphanum being one list.
    const DispatchTable *item = g.choiceDispatch("token", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->classes(), (std::vector<std::vector<int>>{{0x21, 0x21},
                                                              {0x25, 0x25},
                                                              {0x27, 0x27},
                                                              {0x2A, 0x2A},
                                                              {0x2B, 0x2B},
                                                              {0x2D, 0x2D},
                                                              {0x2E, 0x2E},
                                                              {0x30, 0x39, 0x41, 0x5A, 0x61, 0x7A},
                                                              {0x5F, 0x5F},
                                                              {0x60, 0x60},
                                                              {0x7E, 0x7E}}));
    const DispatchTable *utf8 = g.choiceDispatch("UTF8_NONASCII", 0);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->classes(),
              (std::vector<std::vector<int>>{
                  {0xC0, 0xDF}, {0xE0, 0xEF}, {0xF0, 0xF7}, {0xF8, 0xFB}, {0xFC, 0xFD}}));
    // quoted_string's repetition: qdtext bytes, the backslash, and end of input runs qdtext.
    const DispatchTable *body = g.choiceDispatch("quoted_string", 0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->classes(), (std::vector<std::vector<int>>{{0x09, 0x09, 0x0D, 0x0D, 0x20, 0x21,
                                                               0x23, 0x5B, 0x5D, 0x7E, 0xC0, 0xFD},
                                                              {0x5C, 0x5C}}));
    EXPECT_EQ(body->alternatives[body->stateOf[256]], std::vector<std::uint16_t>{0});
    // Sequences that begin with optional white space run on every byte and at end of input.
    EXPECT_EQ(g.entryClasses("EQUAL"), (std::vector<std::vector<int>>{{0, 0x10FFFF}}));
    EXPECT_TRUE(g.entryAtEnd("EQUAL"));
    EXPECT_TRUE(g.entryAtEnd("LWS"));
    EXPECT_EQ(g.entryClasses("LWS"),
              (std::vector<std::vector<int>>{{0x09, 0x09, 0x0D, 0x0D, 0x20, 0x20}}));
    EXPECT_FALSE(g.entryAtEnd("token"));
}

TEST(MethodRules, KnownNamesAndExtensions)
{
    for (const char *name :
         {"INVITE", "ACK", "OPTIONS", "BYE", "CANCEL", "REGISTER", "SUBSCRIBE", "NOTIFY", "REFER",
          "INFO", "UPDATE", "MESSAGE", "PRACK", "PUBLISH", "invite", "foo"}) {
        const Outcome o = run(name, "Method");
        ASSERT_TRUE(o.success) << name;
        EXPECT_EQ(o.value, GrammarValue(name));
        EXPECT_EQ(o.data->method_text, std::optional<std::string>(name));
    }
    const Outcome x = run("INVITEX", "Method");
    EXPECT_EQ(x.value, GrammarValue("INVITE"));
    EXPECT_EQ(x.cursor, 6);
    for (const char *bad : {" INVITE", ":", ""}) {
        const Outcome o = run(bad, "Method");
        EXPECT_FALSE(o.success) << bad;
        EXPECT_FALSE(o.data->method_text) << bad;
    }
    EXPECT_EQ(run("REFER", "REFERm").value, GrammarValue("REFER"));
    EXPECT_FALSE(run("Refer", "REFERm").success);
    // "R" tries REGISTER, then REFER, then a token.
    const DispatchTable *t = CompiledGrammar::sip().choiceDispatch("Method", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->alternatives[t->stateOf['R']], (std::vector<std::uint16_t>{5, 8, 9}));
    EXPECT_EQ(t->alternatives[t->stateOf['r']], (std::vector<std::uint16_t>{9}));
}

} // namespace
} // namespace talvenet::testing
