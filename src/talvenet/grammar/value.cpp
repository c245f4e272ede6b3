/*
 * Implements the value that rule actions pass around and the small ordered map it can hold.
 * Actions store matched pieces with set(), and later actions read them back through find(), at()
 * and flatText(). Lookups report a miss with nullptr or a none value, whereas the typed accessors
 * throw on the wrong kind, so callers test the kind first.
 */
#include "talvenet/grammar/value.h"

namespace talvenet {

const GrammarValue *GrammarMap::find(std::string_view key) const
{
    for (const auto &entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

GrammarValue *GrammarMap::find(std::string_view key)
{
    for (auto &entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// Looking for the key first keeps keys unique. The returned reference holds until the next
// insertion or removal, which may move the entries.
GrammarValue &GrammarMap::set(std::string key, GrammarValue value)
{
    if (GrammarValue *existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
    return m_entries.back().second;
}

bool GrammarMap::remove(std::string_view key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

// Order counts: {a: 1, b: 2} differs from {b: 2, a: 1}.
bool GrammarMap::operator==(const GrammarMap &other) const
{
    return m_entries == other.m_entries;
}

GrammarValue::GrammarValue(GrammarMap map)
    : m_value(std::make_shared<GrammarMap>(std::move(map)))
{}

const GrammarMap &GrammarValue::map() const
{
    return *std::get<std::shared_ptr<GrammarMap>>(m_value);
}

GrammarValue::GrammarValue(std::shared_ptr<URI> uri)
    : m_value(std::move(uri))
{}
GrammarValue::GrammarValue(std::shared_ptr<NameAddrHeader> header)
    : m_value(std::move(header))
{}
GrammarValue::GrammarValue(std::shared_ptr<ParsedData> data)
    : m_value(std::move(data))
{}

const GrammarValue &GrammarValue::at(std::size_t i) const
{
    // One shared none value lets a miss return a reference that stays valid.
    static const GrammarValue none;
    if (!isList())
        return none;
    const GrammarList &items = list();
    return i < items.size() ? items[i] : none;
}

std::string GrammarValue::flatText() const
{
    if (isString())
        return str();
    if (isList()) {
        std::string out;
        for (const GrammarValue &item : list())
            out += item.flatText();
        return out;
    }
    // None, numbers, flags, maps and records add nothing, so ["a", none, ["b", 5]] gives "ab". An
    // optional element that did not match therefore vanishes from the joined text.
    return {};
}

std::string GrammarValue::debugString() const
{
    struct Printer
    {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return std::to_string(d); }
        std::string operator()(const std::string &s) const { return '"' + s + '"'; }
        std::string operator()(const std::shared_ptr<GrammarList> &l) const
        {
            std::string out = "[";
            for (std::size_t i = 0; i < l->size(); ++i)
                out += (i ? ", " : "") + (*l)[i].debugString();
            return out + "]";
        }
        std::string operator()(const std::shared_ptr<GrammarMap> &m) const
        {
            std::string out = "{";
            bool first = true;
            for (const auto &[key, value] : *m) {
                out += (first ? "" : ", ") + key + ": " + value.debugString();
                first = false;
            }
            return out + "}";
        }
        std::string operator()(const std::shared_ptr<URI> &) const { return "<URI>"; }
        std::string operator()(const std::shared_ptr<NameAddrHeader> &) const
        {
            return "<NameAddrHeader>";
        }
        std::string operator()(const std::shared_ptr<ParsedData> &) const { return "<ParsedData>"; }
    };
    return std::visit(Printer{}, m_value);
}

bool GrammarValue::operator==(const GrammarValue &other) const
{
    // Kinds must agree first: the integer 1 and the double 1.0 are not equal.
    if (m_value.index() != other.m_value.index())
        return false;
    // Lists and maps are compared by content here, because comparing the variants would compare
    // their shared pointers.
    if (isList())
        return list() == other.list();
    if (isMap())
        return map() == other.map();
    return m_value == other.m_value;
}

} // namespace talvenet
