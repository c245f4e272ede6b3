/*
 * Builds the grammar as a graph of shared Expr nodes and collects named rules and aliases. The g
 * functions nest: inner calls return nodes that the outer ones hold in items, and RuleSet::rule()
 * stores the outermost as a rule's body. Nothing is matched or resolved here; a reference stays a
 * name, so a rule may refer to one declared after it.
 */
#include "talvenet/grammar/rule_builder.h"

#include <stdexcept>

namespace talvenet {

namespace g {

namespace {

ExprPtr make(Expr::Kind kind)
{
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    return e;
}

ExprPtr literal(std::string_view text, bool anyCase, bool asWritten)
{
    // An empty literal has no first byte to dispatch on, so it is refused while the grammar is
    // built.
    if (text.empty())
        throw std::logic_error("empty grammar literal");
    ExprPtr e = make(Expr::Literal);
    e->text = std::string(text);
    e->anyCase = anyCase;
    e->dispatchAsWritten = asWritten;
    return e;
}

} // namespace

ByteSet byteSet(std::initializer_list<std::pair<int, int>> ranges)
{
    ByteSet set;
    // Both ends are inclusive; values above 255 are cut off and a range with lo above hi adds
    // nothing.
    for (const auto &[lo, hi] : ranges)
        for (int b = lo; b <= hi && b < 256; ++b)
            set.set(b);
    return set;
}

ByteSet byteSetOf(std::string_view chars)
{
    ByteSet set;
    // The cast keeps bytes from 0x80 up as 128 to 255; a signed char would give a negative index.
    for (char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

ExprPtr lit(std::string_view text)
{
    return literal(text, false, false);
}

ExprPtr litAnyCase(std::string_view text)
{
    return literal(text, true, false);
}

ExprPtr litAnyCaseLowerEntry(std::string_view text)
{
    return literal(text, true, true);
}

ExprPtr ch(unsigned char c)
{
    ExprPtr e = make(Expr::Char);
    e->text = std::string(1, char(c));
    e->bytes.set(c);
    return e;
}

ExprPtr range(int lo, int hi)
{
    return bytes({{lo, hi}});
}

ExprPtr bytes(std::initializer_list<std::pair<int, int>> ranges)
{
    ExprPtr e = make(Expr::Class);
    e->bytes = byteSet(ranges);
    return e;
}

ExprPtr anyOf(std::string_view chars)
{
    ExprPtr e = make(Expr::Class);
    e->bytes = byteSetOf(chars);
    return e;
}

ExprPtr ref(std::string_view rule)
{
    ExprPtr e = make(Expr::Ref);
    e->text = std::string(rule);
    return e;
}

ExprPtr seq(std::initializer_list<ExprPtr> items)
{
    ExprPtr e = make(Expr::Seq);
    e->items = items;
    return e;
}

ExprPtr choice(std::initializer_list<ExprPtr> alternatives)
{
    ExprPtr e = make(Expr::Choice);
    e->items = alternatives;
    return e;
}

ExprPtr opt(ExprPtr item)
{
    ExprPtr e = make(Expr::Opt);
    e->items = {std::move(item)};
    return e;
}

ExprPtr star(ExprPtr item)
{
    ExprPtr e = make(Expr::Star);
    e->items = {std::move(item)};
    return e;
}

ExprPtr plus(ExprPtr item)
{
    ExprPtr e = make(Expr::Plus);
    e->items = {std::move(item)};
    return e;
}

ExprPtr repeat(int min, int max, ExprPtr item)
{
    // Equal bounds are allowed: repeat(3, 3, x) needs exactly three, repeat(0, 3, x) takes none to
    // three.
    if (min < 0 || max < min)
        throw std::logic_error("bad grammar repetition bounds");
    ExprPtr e = make(Expr::Repeat);
    e->items = {std::move(item)};
    e->min = min;
    e->max = max;
    return e;
}

ExprPtr act(ExprPtr item, Action action, Reads reads)
{
    ExprPtr e = make(Expr::Act);
    e->items = {std::move(item)};
    e->action = std::move(action);
    e->reads = reads;
    return e;
}

ExprPtr peek(ByteSet set)
{
    ExprPtr e = make(Expr::Peek);
    e->bytes = set;
    return e;
}

} // namespace g

RuleDef &RuleSet::rule(std::string name, ExprPtr body)
{
    // The stored rule itself is returned, so chained calls such as memo().then(...) change it in
    // place.
    RuleDef &def = m_rules.emplace_back();
    def.name = std::move(name);
    def.body = std::move(body);
    return def;
}

void RuleSet::alias(std::string name, std::string target)
{
    // The target is kept by name and not looked up here.
    m_aliases.emplace_back(std::move(name), std::move(target));
}

} // namespace talvenet
