#pragma once

#include "talvenet/grammar/rule_builder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvenet {

// First-byte dispatch of one choice: every byte (and end of input, index 256) maps to a state,
// and each state lists the alternatives worth trying there, in grammar order. State 0 lists none.
struct DispatchTable
{
    std::array<std::uint16_t, 257> stateOf{};
    std::vector<std::vector<std::uint16_t>> alternatives;

    // The byte classes in the printed form: one list of lo/hi pairs per state, states ordered
    // by their lowest byte; a range reaching byte 255 is written up to 0x10FFFF.
    std::vector<std::vector<int>> classes() const;
    // The alternatives (indices) tried for the class at position i of classes().
    std::vector<int> alternativesOfClass(std::size_t i) const;
};

struct CompiledRule
{
    std::string name;
    const Expr *body = nullptr;
    bool memoised = false;
    int memoSlot = -1; // index among the memoised rules
    int lexeme = -1;
    int maxNesting = 0;
    Action action;
    // Whether running the body builds its value: for an action that reads it, never for one
    // that does not, and for the callers of a rule without action when they read it (always for
    // a memoised one, so that a stored entry holds its value whoever reads it later).
    enum class BodyValue { always, never, asCaller };
    BodyValue bodyValue = BodyValue::always;
    bool nullable = false;
    bool eofOk = false;
    ByteSet first;
    int expectList = -1;
};

// A rule set with its derived tables, built once and then shared read-only by every parser.
class CompiledGrammar
{
public:
    CompiledGrammar(const RuleSet &rules, const std::vector<std::string> &startRules,
                    const std::vector<std::pair<std::string, std::string>> &lexemes);

    // The SIP grammar with its start-rule table, built on first use.
    static const CompiledGrammar &sip();

    int ruleIndex(std::string_view name) const;      // -1 when there is no such rule
    int startRuleIndex(std::string_view name) const; // -1 when the name is no start rule
    const std::vector<std::string> &startRuleNames() const { return m_startNames; }
    const CompiledRule &rule(int index) const { return m_rules[index]; }
    int ruleCount() const { return int(m_rules.size()); }
    int memoSlotCount() const { return m_memoSlots; }
    const DispatchTable &dispatch(int index) const { return m_dispatch[index]; }

    const std::vector<int> &expectList(int index) const { return m_expectLists[index]; }
    const std::string &name(int id) const { return m_names[id]; }
    int lexemeName(int lexeme) const { return m_lexemeNames[lexeme]; }
    const std::string &lexemeDisplay(int lexeme) const { return m_names[m_lexemeNames[lexeme]]; }
    int lexemeCount() const { return int(m_lexemeNames.size()); }

    // Inspection, for tests: a rule's expected names as reported (sorted by code unit; none
    // stands for an unnamed expectation), its entry byte classes, and the dispatch table of the
    // n-th choice inside its body (depth first, the body itself first).
    std::vector<std::optional<std::string>> expectedNames(std::string_view rule) const;
    std::vector<std::optional<std::string>> choiceExpectedNames(std::string_view rule, int n) const;
    std::vector<std::vector<int>> entryClasses(std::string_view rule) const;
    bool entryAtEnd(std::string_view rule) const;
    const DispatchTable *choiceDispatch(std::string_view rule, int n) const;

private:
    const Expr *nthChoice(std::string_view rule, int n) const;
    int intern(const std::string &name);
    int internList(std::vector<int> ids);
    std::vector<std::optional<std::string>> render(int list) const;

    std::vector<CompiledRule> m_rules;
    std::vector<ExprPtr> m_keepAlive;
    std::unordered_map<std::string, int> m_ruleIndex;
    std::unordered_map<std::string, int> m_startIndex;
    std::vector<std::string> m_startNames;
    std::vector<DispatchTable> m_dispatch;
    std::vector<std::vector<int>> m_expectLists;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_nameIds;
    std::vector<int> m_lexemeNames;
    int m_memoSlots = 0;
};

// The 225 names that Grammar::parse accepts, in table order.
const std::vector<std::string> &sipStartRuleNames();

} // namespace talvenet
