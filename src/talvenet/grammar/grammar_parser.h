#pragma once

#include "talvenet/grammar/memo_table.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/parser_error.h"
#include "talvenet/grammar/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

class CompiledGrammar;
struct Expr;

// A packrat parser for the SIP grammar over the UTF-8 bytes of a text: ordered choice, greedy
// repetitions that never give back, first-byte dispatch, a memo cache for selected rules, and
// farthest-failure bookkeeping for the error message. One parser serves one caller.
class GrammarParser
{
public:
    GrammarParser();
    // A parser over another rule set (tests of the engine itself).
    explicit GrammarParser(const CompiledGrammar &grammar);
    ~GrammarParser();
    GrammarParser(const GrammarParser &) = delete;
    GrammarParser &operator=(const GrammarParser &) = delete;

    // Runs the named start rule from the first byte of text and returns its value; success
    // tells whether it matched (a matching prefix is enough). Throws std::invalid_argument
    // "Invalid rule name: X." for a name that is no start rule.
    GrammarValue parse(std::string_view text, std::string_view startRule);
    void reset();
    // Starts the next parse on a new, empty record; the old one stays with whoever holds it.
    void renewData();

    bool success = true;

    // The errors of the last parse: none after a success, else the farthest failure.
    std::vector<GrammarParserError> errors() const;

    ParsedData &data() { return *m_data; }
    const std::shared_ptr<ParsedData> &dataPtr() const { return m_data; }
    const std::string &startRule() const { return m_startRule; }

    // Engine state, for actions and tests.
    int cursor() const { return m_cursor; }
    int currentByte() const { return m_ch; }
    int failurePos() const { return m_failurePos; }
    int testing() const { return m_testing; }
    std::optional<int> lexeme() const
    {
        return m_lexeme < 0 ? std::nullopt : std::optional<int>(m_lexeme);
    }
    std::vector<std::optional<std::string>> expectedNames() const;
    bool memoEnabled(std::string_view rule) const;

    // The matched input of the running sequence, decoded strictly as UTF-8.
    std::string text() const;
    // Throws FormatException unless bytes are well-formed UTF-8.
    static void requireUtf8(std::string_view bytes);
    // Whether bytes are well-formed UTF-8 by the same strict reading.
    static bool isUtf8(std::string_view bytes);
    // The raw bytes of the running sequence's match.
    std::string_view matchedBytes() const;

    // The decimal value of a text of digits; 0 when it is empty, not digits, or too large
    // for a signed 64-bit integer.
    static std::int64_t parseInt(std::string_view text);

    // The one-character text of a byte: bytes above 127 are the Latin-1 character of that code.
    static const std::string &byteText(int byte);

private:
    struct MemoSlot
    {
        int farthest = -1;
        bool enabled = false; // results are stored in m_memoEntries only while enabled
    };

    // want: whether the caller reads the value; when it does not, nothing is built for it.
    GrammarValue runRule(int index, bool want);
    GrammarValue eval(const Expr &e, bool want);
    // The repetition items collected from base on, as one list value; they leave the stack.
    GrammarValue takeItems(std::size_t base);
    void advance(int n);
    void restore(int position);
    void failure(int list);
    bool matchString(const Expr &e);

    const CompiledGrammar &m_grammar;
    std::string m_input;
    int m_inputLen = 0;
    int m_cursor = 0;
    int m_ch = -1;
    int m_startPos = 0;
    int m_testing = -1;
    int m_lexeme = -1;
    int m_failurePos = -1;
    std::vector<int> m_expected; // interned name ids; -1 for an unnamed expectation
    std::vector<MemoSlot> m_memo;
    MemoTable m_memoEntries;
    std::vector<int> m_touchedSlots; // memo slots entered since the last reset
    // Items of the repetitions being matched, innermost last: collected here and copied into
    // a list of the right size once, instead of growing every list step by step.
    std::vector<GrammarValue> m_items;
    std::vector<int> m_nesting;
    std::string m_startRule;
    std::shared_ptr<ParsedData> m_data;
};

} // namespace talvenet
