#pragma once

// The vocabulary in which the SIP grammar is written: rules are declared once as expressions
// (ABNF read as a parsing-expression grammar) with flags and actions; the engine derives the
// first-byte dispatch tables and the expected-name lists from them.

#include "talvenet/grammar/value.h"

#include <bitset>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

class GrammarParser;
struct ParsedData;

using ByteSet = std::bitset<256>;

// What an action sees: the value of the expression it is attached to (for a sequence, the list
// of its element values) and the text that expression matched.
class Match
{
public:
    Match(GrammarParser &parser, const GrammarValue &value)
        : m_parser(parser)
        , m_value(value)
    {}

    GrammarParser &parser() const { return m_parser; }
    ParsedData &data() const;
    const GrammarValue &value() const { return m_value; }
    // Element i of a sequence's value; none when absent.
    const GrammarValue &operator[](std::size_t i) const { return m_value.at(i); }
    // The matched input, decoded strictly as UTF-8 (throws FormatException when it is not).
    std::string text() const;
    // The name of the start rule of the running parse.
    const std::string &startRule() const;

private:
    GrammarParser &m_parser;
    const GrammarValue &m_value;
};

using Action = std::function<GrammarValue(const Match &)>;

// What an action reads of the expression it is attached to. The engine builds the value of an
// expression (lists of sequences and repetitions, texts of matched bytes) only when someone reads
// it: an action that reads the value, or a caller that reads the rule's own value.
enum class Reads {
    value,   // the value (m.value(), m[i]); the default
    textOnly // only the matched text and the record; the value is never built for it
};

struct Expr
{
    enum Kind { Literal, Char, Class, Ref, Seq, Choice, Opt, Star, Plus, Repeat, Act, Peek };

    Kind kind;
    std::string text;               // Literal, Char: the text returned; Ref: the rule name
    bool anyCase = false;           // Literal
    bool dispatchAsWritten = false; // Literal: its first byte dispatches only as written
    ByteSet bytes;                  // Class, Peek
    std::vector<std::shared_ptr<Expr>> items;
    int min = 0, max = 0;       // Repeat
    Action action;              // Act
    Reads reads = Reads::value; // Act

    // Filled when the grammar is compiled.
    int ruleIndex = -1;         // Ref
    int compiled = -1;          // Choice: index of its dispatch table; Literal/Char/Class: unused
    int expectList = -1;        // Choice: expected names reported when a nested choice fails
    bool recordsFailure = true; // Choice: false when it is the whole body of a rule
};

using ExprPtr = std::shared_ptr<Expr>;

namespace g {

// A literal matched byte for byte.
ExprPtr lit(std::string_view text);
// A literal whose ASCII letters match in either case; its value is the text as written here.
ExprPtr litAnyCase(std::string_view text);
// As litAnyCase, but dispatch treats its first byte only as written (so "transport=" is
// reached by "t" and not by "T").
ExprPtr litAnyCaseLowerEntry(std::string_view text);
// One byte; the value is its one-character text.
ExprPtr ch(unsigned char c);
// One byte in an inclusive range or set of ranges; value the byte's one-character text.
ExprPtr range(int lo, int hi);
ExprPtr bytes(std::initializer_list<std::pair<int, int>> ranges);
ExprPtr anyOf(std::string_view chars);
ExprPtr ref(std::string_view rule);
ExprPtr seq(std::initializer_list<ExprPtr> items);
ExprPtr choice(std::initializer_list<ExprPtr> alternatives);
ExprPtr opt(ExprPtr item);
ExprPtr star(ExprPtr item);
ExprPtr plus(ExprPtr item);
// min to max repetitions of item: min required, then up to max - min optional ones.
ExprPtr repeat(int min, int max, ExprPtr item);
// Runs action on the value of item when item matched; the result becomes the value.
ExprPtr act(ExprPtr item, Action action, Reads reads = Reads::value);
// Succeeds, consuming nothing, when the current byte is in the set; records no failure.
ExprPtr peek(ByteSet set);

ByteSet byteSet(std::initializer_list<std::pair<int, int>> ranges);
ByteSet byteSetOf(std::string_view chars);

} // namespace g

struct RuleDef
{
    std::string name;
    ExprPtr body;
    bool memoised = false;
    bool isLexeme = false;
    int maxNesting = 0; // 0: unlimited; otherwise nested entries beyond it fail the rule
    Action action;      // applied to the body's value
    Reads reads = Reads::value;

    RuleDef &memo()
    {
        memoised = true;
        return *this;
    }
    // Marks the rule as one of the lexemes: failures inside it report its display name.
    RuleDef &lexeme()
    {
        isLexeme = true;
        return *this;
    }
    RuleDef &nestingLimit(int depth)
    {
        maxNesting = depth;
        return *this;
    }
    RuleDef &then(Action a, Reads what = Reads::value)
    {
        action = std::move(a);
        reads = what;
        return *this;
    }
};

class RuleSet
{
public:
    RuleDef &rule(std::string name, ExprPtr body);
    // A start-rule name that runs the same rule as another (Require runs Proxy_Require).
    void alias(std::string name, std::string target);

    const std::deque<RuleDef> &rules() const { return m_rules; }
    const std::vector<std::pair<std::string, std::string>> &aliases() const { return m_aliases; }

private:
    std::deque<RuleDef> m_rules; // a deque keeps returned references valid
    std::vector<std::pair<std::string, std::string>> m_aliases;
};

} // namespace talvenet
