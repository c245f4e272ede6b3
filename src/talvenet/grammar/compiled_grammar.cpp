/*
 * Turns a set of grammar rules into numbered, cross-linked rules with the lookup data a parser
 * needs to choose alternatives and report expected input. The constructor does the work in a fixed
 * order: it numbers the rules, resolves references, derives facts about each rule by repeated
 * passes until nothing changes, then builds a dispatch table for each choice. Results are stored
 * in the rule records and also in the expression nodes. Names and name lists are interned, so
 * nodes and rules refer to them by index. The remaining methods are read-only queries on the
 * finished tables.
 */
#include "talvenet/grammar/compiled_grammar.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace talvenet {

namespace {

const ByteSet allBytes = ByteSet().set();

// The names to report when an expression fails. Once missing is set, listOf() gives a single
// unnamed entry and ignores the ids.
struct Names
{
    bool missing = false;
    std::vector<int> ids; // sorted, unique

    void add(const Names &other)
    {
        missing = missing || other.missing;
        std::vector<int> merged;
        // set_union needs both inputs sorted, which holds because lists start with at most one id
        // and grow only here.
        std::set_union(ids.begin(), ids.end(), other.ids.begin(), other.ids.end(),
                       std::back_inserter(merged));
        ids = std::move(merged);
    }
    bool operator==(const Names &) const = default;
};

// The per-rule facts that the derivation iterates to a fixed point.
struct Facts
{
    // The vectors are indexed by rule index. They start out false or empty and the passes only add
    // to them, which is why the loops end.
    std::vector<char> nullable;
    std::vector<char> eofOk;
    std::vector<ByteSet> first;
    std::vector<Names> expect;
};

// Whether the expression can succeed without consuming input. References use the facts found so
// far and are not followed, so recursive rules do not recurse here.
bool nullableOf(const Expr &e, const Facts &f)
{
    switch (e.kind) {
    case Expr::Literal:
        return e.text.empty();
    case Expr::Char:
    case Expr::Class:
        return false;
    case Expr::Ref:
        return f.nullable[e.ruleIndex];
    // An empty sequence falls through the loop and counts as nullable.
    case Expr::Seq:
        for (const ExprPtr &item : e.items)
            if (!nullableOf(*item, f))
                return false;
        return true;
    case Expr::Choice:
        for (const ExprPtr &item : e.items)
            if (nullableOf(*item, f))
                return true;
        return false;
    case Expr::Opt:
    case Expr::Star:
    // A lookahead consumes nothing even when it succeeds, so it counts as nullable.
    case Expr::Peek:
        return true;
    case Expr::Plus:
    case Expr::Act:
        return nullableOf(*e.items[0], f);
    case Expr::Repeat:
        // With a minimum above zero, the repetition can be empty only if its item can.
        return e.min == 0 || nullableOf(*e.items[0], f);
    }
    return false;
}

// Declared early because firstOf() and alternativeFirst() call each other.
ByteSet firstOf(const Expr &e, const Facts &f);

// An alternative that can match the empty text may begin with any byte.
ByteSet alternativeFirst(const Expr &e, const Facts &f)
{
    return nullableOf(e, f) ? allBytes : firstOf(e, f);
}

// The bytes with which a non-empty match can begin. It may be too wide but must not be too narrow,
// since dispatch skips an alternative whose set lacks the next byte.
ByteSet firstOf(const Expr &e, const Facts &f)
{
    switch (e.kind) {
    case Expr::Literal: {
        ByteSet set;
        // The set stays empty here; alternativeFirst() widens an empty literal to all bytes.
        if (e.text.empty())
            return set;
        const unsigned char c = e.text[0];
        set.set(c);
        // ASCII cases differ by 32, so "a" (97) also sets "A" (65). With dispatchAsWritten, only
        // the written case selects the alternative, even if the literal has anyCase.
        if (e.anyCase && !e.dispatchAsWritten) {
            if (c >= 'a' && c <= 'z')
                set.set(c - 32);
            else if (c >= 'A' && c <= 'Z')
                set.set(c + 32);
        }
        return set;
    }
    case Expr::Char:
    case Expr::Class:
        return e.bytes;
    case Expr::Ref:
        // A rule that can match the empty text may begin with any byte.
        return f.nullable[e.ruleIndex] ? allBytes : f.first[e.ruleIndex];
    case Expr::Seq: {
        ByteSet set;
        // Collects sets up to and including the first item that must consume input. For an
        // optional "a" followed by "b" the result is {a, b}. A nullable rule reference met on the
        // way widens the result to all bytes.
        for (const ExprPtr &item : e.items) {
            if (item->kind == Expr::Ref && f.nullable[item->ruleIndex])
                return allBytes;
            set |= firstOf(*item, f);
            if (!nullableOf(*item, f))
                break;
        }
        return set;
    }
    case Expr::Choice: {
        ByteSet set;
        for (const ExprPtr &item : e.items)
            set |= alternativeFirst(*item, f);
        return set;
    }
    case Expr::Opt:
    case Expr::Star:
    case Expr::Plus:
    case Expr::Repeat:
    case Expr::Act:
        return firstOf(*e.items[0], f);
    // Adds no bytes itself; since it is nullable, a sequence goes on to the item after it.
    case Expr::Peek:
        return {};
    }
    return {};
}

// Whether the expression is worth trying at the end of the input: it can match the empty text
// or begins with an element that can.
bool eofOf(const Expr &e, const Facts &f)
{
    switch (e.kind) {
    case Expr::Literal:
        return e.text.empty();
    case Expr::Char:
    case Expr::Class:
    case Expr::Peek:
        return false;
    case Expr::Ref:
        return f.nullable[e.ruleIndex] || f.eofOk[e.ruleIndex];
    case Expr::Seq:
        // A sequence is worth trying at the end if its first item can be empty, even when a later
        // item must then fail: an optional "a" followed by "b" gives true.
        if (e.items.empty() || nullableOf(e, f))
            return true;
        return nullableOf(*e.items[0], f) || eofOf(*e.items[0], f);
    case Expr::Choice:
        for (const ExprPtr &item : e.items)
            if (eofOf(*item, f))
                return true;
        return false;
    case Expr::Opt:
    case Expr::Star:
        return true;
    case Expr::Plus:
    case Expr::Act:
        return eofOf(*e.items[0], f);
    case Expr::Repeat:
        return e.min == 0 || eofOf(*e.items[0], f);
    }
    return false;
}

} // namespace

// Lists the bytes of each non-zero state as a flat run of low and high bounds. If "a" to "c" and
// "x" share a state, its entry is 97, 99, 120, 120.
std::vector<std::vector<int>> DispatchTable::classes() const
{
    std::vector<std::vector<int>> out;
    std::vector<int> seen; // state ids in order of their lowest byte
    // Stops before slot 256, which stands for the end of input and is no byte.
    for (int b = 0; b < 256; ++b) {
        const int state = stateOf[b];
        if (state && std::find(seen.begin(), seen.end(), state) == seen.end())
            seen.push_back(state);
    }
    for (int state : seen) {
        std::vector<int> ranges;
        for (int b = 0; b < 256; ++b) {
            if (stateOf[b] != state)
                continue;
            int hi = b;
            while (hi + 1 < 256 && stateOf[hi + 1] == state)
                ++hi;
            ranges.push_back(b);
            // A range that reaches byte 255 is reported as running to the highest Unicode code
            // point.
            ranges.push_back(hi == 255 ? 0x10FFFF : hi);
            // Resumes after the range just written; the loop's increment steps past its last byte.
            b = hi;
        }
        out.push_back(std::move(ranges));
    }
    return out;
}

// Numbers the states by lowest byte exactly as classes() does, so index i means the same class in
// both. An index past the last class gives an empty list.
std::vector<int> DispatchTable::alternativesOfClass(std::size_t i) const
{
    std::vector<int> seen;
    for (int b = 0; b < 256; ++b) {
        const int state = stateOf[b];
        if (state && std::find(seen.begin(), seen.end(), state) == seen.end())
            seen.push_back(state);
    }
    if (i >= seen.size())
        return {};
    const auto &alts = alternatives[seen[i]];
    return std::vector<int>(alts.begin(), alts.end());
}

// Returns the index of the name in m_names, adding it on first use, so equal texts have equal ids.
int CompiledGrammar::intern(const std::string &name)
{
    auto it = m_nameIds.find(name);
    if (it != m_nameIds.end())
        return it->second;
    m_names.push_back(name);
    m_nameIds.emplace(name, int(m_names.size() - 1));
    return int(m_names.size() - 1);
}

// Compares element by element, so lists share an index only if their order agrees; listOf() sorts
// them first for that reason.
int CompiledGrammar::internList(std::vector<int> ids)
{
    for (std::size_t i = 0; i < m_expectLists.size(); ++i)
        if (m_expectLists[i] == ids)
            return int(i);
    m_expectLists.push_back(std::move(ids));
    return int(m_expectLists.size() - 1);
}

CompiledGrammar::CompiledGrammar(const RuleSet &rules, const std::vector<std::string> &startRules,
                                 const std::vector<std::pair<std::string, std::string>> &lexemes)
{
    // Interned before any rule is read, so entry i of m_lexemeNames belongs to row i of the
    // argument. The rule loop relies on this when it uses the row number as the lexeme index.
    for (const auto &[rule, display] : lexemes)
        m_lexemeNames.push_back(intern(display));

    for (const RuleDef &def : rules.rules()) {
        if (!def.body)
            throw std::logic_error("grammar rule without a body: " + def.name);
        if (m_ruleIndex.count(def.name))
            throw std::logic_error("grammar rule defined twice: " + def.name);
        CompiledRule rule;
        rule.name = def.name;
        rule.body = def.body.get();
        rule.memoised = def.memoised;
        // Slots are handed out only to memoised rules, so they run from 0 without gaps.
        if (def.memoised)
            rule.memoSlot = m_memoSlots++;
        rule.maxNesting = def.maxNesting;
        rule.action = def.action;
        // An action that reads only the text makes the body's value unnecessary. Without an action
        // the caller's need decides, except for a memoised rule, whose stored result may serve
        // callers with different needs.
        if (def.action)
            rule.bodyValue = def.reads == Reads::textOnly ? CompiledRule::BodyValue::never
                                                          : CompiledRule::BodyValue::always;
        else
            rule.bodyValue =
                def.memoised ? CompiledRule::BodyValue::always : CompiledRule::BodyValue::asCaller;
        if (def.isLexeme) {
            auto it = std::find_if(lexemes.begin(), lexemes.end(),
                                   [&](const auto &row) { return row.first == def.name; });
            if (it != lexemes.end()) {
                rule.lexeme = int(it - lexemes.begin());
            } else {
                // A lexeme without a display row is reported under its rule name and numbered
                // after the rows.
                m_lexemeNames.push_back(intern(def.name));
                rule.lexeme = int(m_lexemeNames.size() - 1);
            }
        }
        // The compiled rule holds only a raw pointer to the body; this copy keeps the tree alive
        // for as long as the grammar.
        m_keepAlive.push_back(def.body);
        // The size before the append is the index the rule is about to get, so this has to precede
        // the push_back.
        m_ruleIndex.emplace(def.name, int(m_rules.size()));
        m_rules.push_back(std::move(rule));
    }

    // Resolve references and collect every node once.
    std::vector<Expr *> nodes;
    std::unordered_set<const Expr *> visited;
    std::function<void(Expr &, const std::string &)> walk = [&](Expr &e, const std::string &in) {
        // Subtrees may be shared between rules, and a second visit would give a shared choice a
        // second dispatch table.
        if (!visited.insert(&e).second)
            return;
        nodes.push_back(&e);
        if (e.kind == Expr::Ref) {
            auto it = m_ruleIndex.find(e.text);
            if (it == m_ruleIndex.end())
                throw std::logic_error("grammar rule " + in + " refers to undefined rule " +
                                       e.text);
            // Written into the node itself, so every later step can index the fact vectors without
            // a name lookup.
            e.ruleIndex = it->second;
        }
        for (const ExprPtr &item : e.items)
            walk(*item, in);
    };
    // Runs only after all rules are numbered, so a rule can refer to itself or to one defined
    // later.
    for (const RuleDef &def : rules.rules())
        walk(*def.body, def.name);

    const int n = int(m_rules.size());
    Facts f;
    f.nullable.assign(n, 0);
    f.eofOk.assign(n, 0);
    f.first.assign(n, ByteSet());
    f.expect.assign(n, Names());

    // Nullability is settled first because the other facts depend on it. Each change turns a 0
    // into a 1, so at most n passes change anything and one more confirms the result.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            const char v = nullableOf(*m_rules[i].body, f);
            if (v != f.nullable[i]) {
                f.nullable[i] = v;
                changed = true;
            }
        }
    }
    // Repeats because a set may depend on rules handled later in the same pass; with A referring
    // to B, A sees B's bytes one pass after B gets them.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            const ByteSet v = alternativeFirst(*m_rules[i].body, f);
            if (v != f.first[i]) {
                f.first[i] = v;
                changed = true;
            }
            const char e = eofOf(*m_rules[i].body, f);
            if (e != f.eofOk[i]) {
                f.eofOk[i] = e;
                changed = true;
            }
        }
    }

    // Expected names: leading elements that can match nothing add nothing; a lexeme gives its
    // display name, a literal or character its own text, a class without name an unnamed entry.
    std::function<Names(const Expr &)> expectOf = [&](const Expr &e) -> Names {
        Names names;
        switch (e.kind) {
        case Expr::Literal:
        // Terminals end the recursion with a single id, which keeps the list sorted as
        // Names::add() requires.
        case Expr::Char:
            names.ids.push_back(intern(e.text));
            return names;
        case Expr::Class:
            names.missing = true;
            return names;
        case Expr::Ref: {
            const CompiledRule &target = m_rules[e.ruleIndex];
            // A lexeme hides its inner structure: the failure names the lexeme and not the
            // characters it is made of.
            if (target.lexeme >= 0) {
                names.ids.push_back(m_lexemeNames[target.lexeme]);
                return names;
            }
            return f.expect[e.ruleIndex];
        }
        case Expr::Seq:
            // Only the first item that must consume input is named. An optional "a" followed by
            // "b" reports "b" alone, although both can begin the sequence. A fully nullable
            // sequence reports nothing.
            for (const ExprPtr &item : e.items)
                if (!nullableOf(*item, f))
                    return expectOf(*item);
            return names;
        case Expr::Choice:
            for (const ExprPtr &item : e.items)
                names.add(expectOf(*item));
            return names;
        case Expr::Opt:
        case Expr::Star:
        case Expr::Peek:
            return names;
        case Expr::Plus:
        case Expr::Act:
            return expectOf(*e.items[0]);
        case Expr::Repeat:
            return e.min == 0 ? names : expectOf(*e.items[0]);
        }
        return names;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            Names v;
            // A lexeme has its own display name here too, matching what references to it report.
            if (m_rules[i].lexeme >= 0)
                v.ids.push_back(m_lexemeNames[m_rules[i].lexeme]);
            else
                v = expectOf(*m_rules[i].body);
            if (!(v == f.expect[i])) {
                f.expect[i] = v;
                changed = true;
            }
        }
    }
    auto listOf = [&](const Names &names) {
        // One unnamed class makes the whole list a single -1, which render() turns into an empty
        // optional.
        if (names.missing)
            return internList({-1});
        std::vector<int> ids = names.ids;
        // Ids follow the order of interning, so they are reordered by text: with "b" as id 0 and
        // "a" as id 1, {0, 1} becomes {1, 0}. This makes reports independent of rule order.
        std::sort(ids.begin(), ids.end(), [&](int a, int b) { return m_names[a] < m_names[b]; });
        return internList(std::move(ids));
    };

    for (int i = 0; i < n; ++i) {
        CompiledRule &rule = m_rules[i];
        rule.nullable = f.nullable[i];
        rule.eofOk = f.eofOk[i];
        rule.first = f.first[i];
        rule.expectList = listOf(f.expect[i]);
    }
    // Affects only a choice that forms a whole rule body, where the rule has its own expected
    // list; choices nested deeper keep their setting.
    for (const RuleDef &def : rules.rules())
        if (def.body->kind == Expr::Choice)
            def.body->recordsFailure = false;

    // One dispatch table per choice.
    for (Expr *e : nodes) {
        if (e->kind != Expr::Choice)
            continue;
        DispatchTable table;
        table.alternatives.emplace_back(); // state 0: nothing can begin here
        // Maps a list of alternatives to its state, so bytes that allow the same alternatives
        // share one state.
        std::map<std::vector<std::uint16_t>, std::uint16_t> states;
        std::vector<ByteSet> firsts;
        for (const ExprPtr &item : e->items)
            firsts.push_back(alternativeFirst(*item, f));
        // Returns 0 for an empty list and otherwise the existing or next state id. The list is
        // copied into the table before it is moved into the map.
        auto stateFor = [&](std::vector<std::uint16_t> alts) -> std::uint16_t {
            if (alts.empty())
                return 0;
            auto it = states.find(alts);
            if (it != states.end())
                return it->second;
            table.alternatives.push_back(alts);
            const auto id = std::uint16_t(table.alternatives.size() - 1);
            states.emplace(std::move(alts), id);
            return id;
        };
        for (int b = 0; b < 256; ++b) {
            std::vector<std::uint16_t> alts;
            // Ascending order preserves the priority of the alternatives. If the first can begin
            // with "a" and the second with "a" or "b", then "a" gives {0, 1} as state 1 and "b"
            // gives {1} as state 2.
            for (std::size_t a = 0; a < firsts.size(); ++a)
                if (firsts[a].test(b))
                    alts.push_back(std::uint16_t(a));
            table.stateOf[b] = stateFor(std::move(alts));
        }
        std::vector<std::uint16_t> atEnd;
        for (std::size_t a = 0; a < e->items.size(); ++a)
            if (eofOf(*e->items[a], f))
                atEnd.push_back(std::uint16_t(a));
        // The extra slot after the 256 byte values selects the alternatives to try at the end of
        // input.
        table.stateOf[256] = stateFor(std::move(atEnd));
        // The node stores the table's index, which is the size before the table is appended below.
        e->compiled = int(m_dispatch.size());
        e->expectList = listOf(expectOf(*e));
        m_dispatch.push_back(std::move(table));
    }

    // A start name without a rule is kept but gets no index; an alias below may still supply one.
    for (const std::string &name : startRules) {
        m_startNames.push_back(name);
        auto it = m_ruleIndex.find(name);
        if (it != m_ruleIndex.end())
            m_startIndex.emplace(name, it->second);
    }
    for (const auto &[name, target] : rules.aliases()) {
        auto it = m_ruleIndex.find(target);
        // Checked even if the alias is not among the start names, so a misspelt target fails at
        // construction.
        if (it == m_ruleIndex.end())
            throw std::logic_error("start rule alias " + name + " names undefined rule " + target);
        // An alias counts only if its name was requested as a start rule, and it then replaces the
        // index of a rule with the same name.
        if (std::find(m_startNames.begin(), m_startNames.end(), name) != m_startNames.end())
            m_startIndex[name] = it->second;
    }
}

int CompiledGrammar::ruleIndex(std::string_view name) const
{
    auto it = m_ruleIndex.find(std::string(name));
    return it == m_ruleIndex.end() ? -1 : it->second;
}

// Gives -1 also for a rule that exists but was not requested as a start rule.
int CompiledGrammar::startRuleIndex(std::string_view name) const
{
    auto it = m_startIndex.find(std::string(name));
    return it == m_startIndex.end() ? -1 : it->second;
}

// The argument has to be an index returned by internList(); it is not checked.
std::vector<std::optional<std::string>> CompiledGrammar::render(int list) const
{
    std::vector<std::optional<std::string>> out;
    for (int id : m_expectLists[list])
        out.push_back(id < 0 ? std::nullopt : std::optional<std::string>(m_names[id]));
    return out;
}

std::vector<std::optional<std::string>> CompiledGrammar::expectedNames(std::string_view rule) const
{
    const int index = ruleIndex(rule);
    if (index < 0)
        throw std::invalid_argument("no rule " + std::string(rule));
    return render(m_rules[index].expectList);
}

// Finds the choice numbered n from 0, counting a choice before those nested in it and going left
// to right. References are not entered, so choices of other rules do not count. The result is null
// if there are too few.
const Expr *CompiledGrammar::nthChoice(std::string_view rule, int n) const
{
    const int index = ruleIndex(rule);
    if (index < 0)
        throw std::invalid_argument("no rule " + std::string(rule));
    const Expr *found = nullptr;
    int seen = 0;
    std::function<void(const Expr &)> walk = [&](const Expr &e) {
        if (found)
            return;
        // The counter advances only at choices, because the kind is tested first.
        if (e.kind == Expr::Choice && seen++ == n) {
            found = &e;
            return;
        }
        if (e.kind != Expr::Ref)
            for (const ExprPtr &item : e.items)
                walk(*item);
    };
    walk(*m_rules[index].body);
    return found;
}

std::vector<std::optional<std::string>> CompiledGrammar::choiceExpectedNames(std::string_view rule,
                                                                             int n) const
{
    const Expr *e = nthChoice(rule, n);
    return e ? render(e->expectList) : std::vector<std::optional<std::string>>{};
}

// The pointer leads into m_dispatch, so it must not outlive the grammar.
const DispatchTable *CompiledGrammar::choiceDispatch(std::string_view rule, int n) const
{
    const Expr *e = nthChoice(rule, n);
    return e ? &m_dispatch[e->compiled] : nullptr;
}

// Builds a temporary two-state table, 1 for bytes that can begin the rule and 0 for the rest, to
// reuse the range logic of classes(). The result therefore has at most one class, and none if no
// byte can begin the rule.
std::vector<std::vector<int>> CompiledGrammar::entryClasses(std::string_view rule) const
{
    const int index = ruleIndex(rule);
    if (index < 0)
        throw std::invalid_argument("no rule " + std::string(rule));
    DispatchTable table;
    table.alternatives = {{}, {0}};
    for (int b = 0; b < 256; ++b)
        table.stateOf[b] = m_rules[index].first.test(b) ? 1 : 0;
    return table.classes();
}

// An unknown rule gives false here, while entryClasses() throws for it.
bool CompiledGrammar::entryAtEnd(std::string_view rule) const
{
    const int index = ruleIndex(rule);
    return index >= 0 && m_rules[index].eofOk;
}

} // namespace talvenet
