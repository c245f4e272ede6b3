/*
 * Matches a text byte by byte against a compiled rule set by walking its expression trees. parse
 * copies the input, clears the last run's state through reset and enters the start rule; from
 * there runRule and eval call each other, runRule handling the memo, nesting limit and rule
 * action, eval the expression kinds. They report the outcome through success, which has to be read
 * right after each call, and share the cursor, the start of the running match and the testing
 * mark. Along the way failure gathers what was expected at the farthest position, from which
 * errors builds its message.
 */
#include "talvenet/grammar/grammar_parser.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/compiled_grammar.h"
#include "talvenet/grammar/rule_builder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace talvenet {

namespace {

// Offset of the first byte that breaks strict UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or -1 when the bytes are valid.
int invalidUtf8At(std::string_view bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        // Only the first continuation byte gets a narrowed range, which is what rules out overlong
        // forms and surrogates: E0 80 80 fails at its second byte because lo is A0 there, ED A0 80
        // because hi is 9F.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return int(i);
        }
        for (int k = 1; k <= extra; ++k) {
            // A sequence cut off by the end is reported at the offset just past the last byte, so
            // the result may equal bytes.size().
            if (i + k >= n)
                return int(i + k);
            const unsigned char cc = s[i + k];
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (cc < min || cc > max)
                return int(i + k);
        }
        i += extra + 1;
    }
    return -1;
}

std::array<std::string, 256> makeByteTexts()
{
    std::array<std::string, 256> texts;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80) {
            texts[b] = std::string(1, char(b));
        } else {
            // Codes from 128 up take two UTF-8 bytes: 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, that
            // is C3 A9.
            texts[b] = std::string{char(0xC0 | (b >> 6)), char(0x80 | (b & 0x3F))};
        }
    }
    return texts;
}

} // namespace

ParsedData &Match::data() const
{
    return m_parser.data();
}

std::string Match::text() const
{
    return m_parser.text();
}

const std::string &Match::startRule() const
{
    return m_parser.startRule();
}

const std::string &GrammarParser::byteText(int byte)
{
    static const std::array<std::string, 256> texts = makeByteTexts();
    return texts[byte & 0xFF];
}

GrammarParser::GrammarParser()
    : GrammarParser(CompiledGrammar::sip())
{}

// Holds the grammar by reference, so the rule set must outlive the parser.
GrammarParser::GrammarParser(const CompiledGrammar &grammar)
    : m_grammar(grammar)
    , m_data(std::make_shared<ParsedData>())
{
    reset();
}

GrammarParser::~GrammarParser() = default;

void GrammarParser::renewData()
{
    m_data = std::make_shared<ParsedData>();
}

GrammarValue GrammarParser::parse(std::string_view text, std::string_view startRule)
{
    m_input.assign(text);
    m_inputLen = int(m_input.size());
    // Needs the new m_inputLen to size the memo table and load the first byte. It runs before the
    // name check, so an unknown rule name leaves a cleared parser that still has the previous
    // m_startRule.
    reset();
    const int index = m_grammar.startRuleIndex(startRule);
    if (index < 0)
        throw std::invalid_argument("Invalid rule name: " + std::string(startRule) + ".");
    m_startRule.assign(startRule);
    return runRule(index, true);
}

void GrammarParser::reset()
{
    m_cursor = 0;
    // Only the slots a parse entered hold anything; their tables keep their buckets for the
    // next parse.
    if (m_memo.empty())
        m_memo.resize(m_grammar.memoSlotCount());
    for (int index : m_touchedSlots)
        m_memo[index] = MemoSlot();
    m_touchedSlots.clear();
    m_memoEntries.prepare(m_inputLen);
    // Items and nesting counts can be left over when an action throws out of a parse, since eval
    // and runRule undo them only on a normal return.
    m_items.clear();
    m_nesting.assign(m_grammar.ruleCount(), 0);
    m_ch = -1;
    m_expected.clear();
    m_failurePos = -1;
    m_startPos = 0;
    m_testing = -1;
    m_lexeme = -1;
    if (m_cursor < m_inputLen)
        m_ch = static_cast<unsigned char>(m_input[m_cursor]);
    success = true;
}

void GrammarParser::advance(int n)
{
    restore(m_cursor + n);
}

void GrammarParser::restore(int position)
{
    // Cursor and m_ch have to change together, because the byte tests read m_ch and not the input;
    // -1 stands for the end of input.
    m_cursor = position;
    m_ch = m_cursor < m_inputLen ? static_cast<unsigned char>(m_input[m_cursor]) : -1;
}

void GrammarParser::failure(int list)
{
    // After failures at 4 and then 7, only the names from 7 remain, and a later failure at 5 adds
    // nothing; several failures at 7 merge their names.
    if (m_cursor < m_failurePos)
        return;
    if (m_cursor > m_failurePos) {
        m_expected.clear();
        m_failurePos = m_cursor;
    }
    auto add = [this](int id) {
        if (std::find(m_expected.begin(), m_expected.end(), id) == m_expected.end())
            m_expected.push_back(id);
    };
    // Inside a lexeme its own name stands in for the finer expectations of the rules below it,
    // whatever list was passed in.
    if (m_lexeme >= 0) {
        add(m_grammar.lexemeName(m_lexeme));
        return;
    }
    for (int id : m_grammar.expectList(list))
        add(id);
}

std::vector<std::optional<std::string>> GrammarParser::expectedNames() const
{
    std::vector<std::optional<std::string>> names;
    for (int id : m_expected)
        names.push_back(id < 0 ? std::nullopt : std::optional<std::string>(m_grammar.name(id)));
    return names;
}

bool GrammarParser::memoEnabled(std::string_view rule) const
{
    const int index = m_grammar.ruleIndex(rule);
    return index >= 0 && m_grammar.rule(index).memoSlot >= 0 &&
           m_memo[m_grammar.rule(index).memoSlot].enabled;
}

std::vector<GrammarParserError> GrammarParser::errors() const
{
    // A failed run that recorded nothing still has m_failurePos at -1, below the cursor, and so
    // yields an empty list.
    if (success || m_failurePos < m_cursor)
        return {};
    std::string found;
    if (m_failurePos < m_inputLen) {
        const int byte = static_cast<unsigned char>(m_input[m_failurePos]);
        found = "'";
        if (byte == 9)
            found += "\\t";
        else if (byte == 10)
            found += "\\n";
        else if (byte == 13)
            found += "\\r";
        else
            found += byteText(byte);
        found += "'";
    } else {
        found = "end of file";
    }
    GrammarParserError error;
    error.start = error.position = m_failurePos;
    std::vector<std::string> names;
    bool missing = false;
    // One unnamed expectation is enough to give up the list of names and report only what was
    // found.
    for (int id : m_expected) {
        if (id < 0) {
            missing = true;
            break;
        }
        names.push_back(m_grammar.name(id));
    }
    if (missing) {
        error.kind = GrammarParserError::Unexpected;
        error.message = "Unexpected " + found;
    } else {
        // failure() drops repeated ids but not repeated texts, so duplicates are removed here by
        // name: b, a, b is reported as "Expected a, b".
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i)
            joined += (i ? ", " : "") + names[i];
        error.kind = GrammarParserError::Expected;
        error.message = "Expected " + joined + " but found " + found;
    }
    return {error};
}

std::string_view GrammarParser::matchedBytes() const
{
    return std::string_view(m_input).substr(m_startPos, m_cursor - m_startPos);
}

std::string GrammarParser::text() const
{
    const std::string_view bytes = matchedBytes();
    const int bad = invalidUtf8At(bytes);
    // The offset counts from the start of the whole input, unlike requireUtf8, which counts from
    // the start of its argument.
    if (bad >= 0)
        throw FormatException("Invalid UTF-8 byte at offset " + std::to_string(m_startPos + bad));
    return std::string(bytes);
}

void GrammarParser::requireUtf8(std::string_view bytes)
{
    const int bad = invalidUtf8At(bytes);
    if (bad >= 0)
        throw FormatException("Invalid UTF-8 byte at offset " + std::to_string(bad));
}

bool GrammarParser::isUtf8(std::string_view bytes)
{
    return invalidUtf8At(bytes) < 0;
}

std::int64_t GrammarParser::parseInt(std::string_view text)
{
    if (text.empty())
        return 0;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        const int digit = c - '0';
        // Checks before multiplying, so value never overflows. With value at 922337203685477580 a
        // digit 7 passes and gives the largest int64, while a digit 8 lowers the bound to
        // 922337203685477579 and the result is 0.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

bool GrammarParser::matchString(const Expr &e)
{
    const std::size_t n = e.text.size();
    if (std::size_t(m_inputLen - m_cursor) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(e.text[i]);
        unsigned char b = static_cast<unsigned char>(m_input[m_cursor + i]);
        // Folds ASCII letters only, on both sides; bytes above 127 must match exactly.
        if (e.anyCase) {
            if (a >= 'A' && a <= 'Z')
                a += 32;
            if (b >= 'A' && b <= 'Z')
                b += 32;
        }
        if (a != b)
            return false;
    }
    advance(int(n));
    return true;
}

GrammarValue GrammarParser::runRule(int index, bool want)
{
    const CompiledRule &rule = m_grammar.rule(index);
    const int start = m_cursor;
    MemoSlot *slot = nullptr;
    // Results are kept only once a rule proves to be entered repeatedly. Entered at 0, at 5 and at
    // 5 again, the slot is enabled by the third entry, which still runs the body and stores its
    // result; a fourth entry at 5 is answered from the table. A position beyond farthest cannot
    // have an entry yet, so no lookup is made for it.
    if (rule.memoised) {
        slot = &m_memo[rule.memoSlot];
        if (slot->farthest < 0)
            m_touchedSlots.push_back(rule.memoSlot);
        if (slot->farthest < start) {
            slot->farthest = start;
        } else if (slot->enabled) {
            if (const MemoTable::Entry *entry = m_memoEntries.find(rule.memoSlot, start)) {
                restore(entry->end);
                success = entry->success;
                return entry->value;
            }
        } else {
            // Entered again at an old position: from now on the results are kept.
            slot->enabled = true;
        }
    }
    // Returns before the store below, because this failure depends on the depth of the recursion
    // and not on the position alone. A maxNesting of 0 means no limit.
    if (rule.maxNesting > 0 && m_nesting[index] >= rule.maxNesting) {
        success = false;
        if (m_testing < m_cursor)
            failure(rule.expectList);
        return {};
    }
    if (rule.lexeme >= 0)
        m_lexeme = rule.lexeme;

    GrammarValue value;
    // A next byte that cannot begin the rule fails it without running its body; at the end of
    // input eofOk decides.
    const bool enter = m_ch < 0 ? rule.eofOk : rule.first.test(m_ch);
    if (!enter) {
        success = false;
    } else {
        ++m_nesting[index];
        const int savedStart = m_startPos;
        m_startPos = m_cursor;
        const bool bodyWant = rule.bodyValue == CompiledRule::BodyValue::always ||
                              (rule.bodyValue == CompiledRule::BodyValue::asCaller && want);
        value = eval(*rule.body, bodyWant);
        // m_startPos still marks the rule's first byte here, so text() called from the action
        // covers exactly what the rule matched.
        if (success && rule.action)
            value = rule.action(Match(*this, value));
        m_startPos = savedStart;
        --m_nesting[index];
    }
    if (!success) {
        value = GrammarValue();
        // m_testing is the position where an optional item is being tried. Failing right there is
        // no error, as the item may be absent; with m_testing at 5, a failure at 5 is not recorded
        // but one at 7 is.
        if (m_testing < m_cursor)
            failure(rule.expectList);
    }
    // Failures are stored as well. A later hit restores the end position and skips both body and
    // action, so an action's effects on the record are not repeated.
    if (slot && slot->enabled)
        m_memoEntries.store(rule.memoSlot, start, MemoTable::Entry{value, m_cursor, success});
    if (rule.lexeme >= 0)
        m_lexeme = -1; // not restored to an enclosing lexeme
    return value;
}

GrammarValue GrammarParser::takeItems(std::size_t base)
{
    // Nested repetitions share m_items as one stack, each owning the part above its base, so the
    // inner one must cut its part off before the outer one pushes.
    GrammarList values(std::make_move_iterator(m_items.begin() + std::ptrdiff_t(base)),
                       std::make_move_iterator(m_items.end()));
    m_items.resize(base);
    return GrammarValue(std::move(values));
}

GrammarValue GrammarParser::eval(const Expr &e, bool want)
{
    switch (e.kind) {
    case Expr::Literal:
        success = matchString(e);
        // The value is the grammar's spelling of the literal, even when anyCase matched other
        // letters in the input.
        return success && want ? GrammarValue(e.text) : GrammarValue();
    case Expr::Char:
        success = m_ch >= 0 && e.bytes.test(m_ch);
        if (!success)
            return {};
        advance(1);
        return want ? GrammarValue(e.text) : GrammarValue();
    case Expr::Class: {
        success = m_ch >= 0 && e.bytes.test(m_ch);
        if (!success)
            return {};
        // Saved first, since advance replaces m_ch with the following byte.
        const int byte = m_ch;
        advance(1);
        return want ? GrammarValue(byteText(byte)) : GrammarValue();
    }
    case Expr::Ref:
        return runRule(e.ruleIndex, want);
    case Expr::Seq: {
        const int savedCursor = m_cursor;
        const int savedStart = m_startPos;
        m_startPos = m_cursor;
        GrammarList values;
        if (want)
            values.reserve(e.items.size());
        for (const ExprPtr &item : e.items) {
            GrammarValue v = eval(*item, want);
            if (!success) {
                // A sequence that fails midway gives back what its earlier items consumed; Choice
                // and the repetitions count on this, as they do not rewind after a failed item
                // themselves.
                restore(savedCursor);
                m_startPos = savedStart;
                return {};
            }
            if (want)
                values.push_back(std::move(v));
        }
        m_startPos = savedStart;
        success = true;
        return want ? GrammarValue(std::move(values)) : GrammarValue();
    }
    case Expr::Choice: {
        const DispatchTable &table = m_grammar.dispatch(e.compiled);
        // The next byte, or index 256 at the end of input, selects which alternatives are tried.
        // They run in the listed order and the first match wins, with no return to the others
        // later.
        const auto &alternatives = table.alternatives[table.stateOf[m_ch < 0 ? 256 : m_ch]];
        success = false;
        for (std::uint16_t a : alternatives) {
            const int savedStart = m_startPos;
            m_startPos = m_cursor;
            GrammarValue v = eval(*e.items[a], want);
            m_startPos = savedStart;
            if (success)
                return v;
        }
        if (e.recordsFailure && m_testing < m_cursor)
            failure(e.expectList);
        return {};
    }
    case Expr::Opt: {
        const int savedTesting = m_testing;
        // Marks this position as a trial for the item. The old mark must come back afterwards, or
        // later failures at this position would go unrecorded.
        m_testing = m_cursor;
        GrammarValue v = eval(*e.items[0], want);
        m_testing = savedTesting;
        const bool matched = success;
        success = true;
        return matched ? v : GrammarValue();
    }
    case Expr::Star: {
        const int savedTesting = m_testing;
        const std::size_t base = m_items.size();
        for (;;) {
            const int before = m_cursor;
            // The mark moves with each round, so the failed try that ends the loop is not
            // reported, while a failure deeper inside an item is. No match at all gives an empty
            // list.
            m_testing = m_cursor;
            GrammarValue v = eval(*e.items[0], want);
            if (!success)
                break;
            if (want)
                m_items.push_back(std::move(v));
            if (m_cursor == before)
                break; // an item that matched nothing would repeat forever
        }
        m_testing = savedTesting;
        success = true;
        return want ? takeItems(base) : GrammarValue();
    }
    case Expr::Plus: {
        const std::size_t base = m_items.size();
        // The first item is required, so it runs under the caller's mark and its failure can be
        // recorded; only later rounds are trials. remembered holds the caller's mark, which nested
        // expressions have put back by the time the first item matches.
        int remembered = m_testing;
        bool matched = false;
        for (;;) {
            const int before = m_cursor;
            GrammarValue v = eval(*e.items[0], want);
            if (!success)
                break;
            if (!matched)
                remembered = m_testing;
            matched = true;
            if (want)
                m_items.push_back(std::move(v));
            m_testing = m_cursor;
            if (m_cursor == before)
                break;
        }
        if (!matched) {
            success = false;
            return {};
        }
        m_testing = remembered;
        success = true;
        return want ? takeItems(base) : GrammarValue();
    }
    case Expr::Repeat: {
        const int savedCursor = m_cursor;
        const std::size_t base = m_items.size();
        // The first min items are required and failing one undoes them all; the rest are optional
        // trials. With min 2, max 4 and three items present, this loop takes two, the next takes
        // one, fails on the fourth and returns a list of three.
        for (int i = 0; i < e.min; ++i) {
            GrammarValue v = eval(*e.items[0], want);
            if (!success) {
                m_items.resize(base);
                restore(savedCursor);
                return {};
            }
            if (want)
                m_items.push_back(std::move(v));
        }
        for (int i = e.min; i < e.max; ++i) {
            const int savedTesting = m_testing;
            m_testing = m_cursor;
            GrammarValue v = eval(*e.items[0], want);
            m_testing = savedTesting;
            if (!success)
                break;
            if (want)
                m_items.push_back(std::move(v));
        }
        success = true;
        return want ? takeItems(base) : GrammarValue();
    }
    case Expr::Act: {
        const int savedStart = m_startPos;
        m_startPos = m_cursor;
        // The body's value is built only if the action reads it, whatever want says, and the
        // action runs on a match even when the caller ignores the result.
        GrammarValue v = eval(*e.items[0], e.reads == Reads::value);
        if (success)
            v = e.action(Match(*this, v));
        m_startPos = savedStart;
        return v;
    }
    case Expr::Peek:
        // Looks at the next byte without consuming it; the end of input does not match.
        success = m_ch >= 0 && e.bytes.test(m_ch);
        return {};
    }
    success = false;
    return {};
}

} // namespace talvenet
