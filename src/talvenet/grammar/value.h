#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace talvenet {

class URI;
class NameAddrHeader;
struct ParsedData;
class GrammarValue;
class GrammarMap;

using GrammarList = std::vector<GrammarValue>;

// A value produced by a grammar rule: none, a flag, a number, a text (UTF-8), a list, a map,
// or one of the stack's records. Lists and maps are shared, so copying a value is cheap;
// records compare by identity.
class GrammarValue
{
public:
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 std::shared_ptr<GrammarList>, std::shared_ptr<GrammarMap>,
                                 std::shared_ptr<URI>, std::shared_ptr<NameAddrHeader>,
                                 std::shared_ptr<ParsedData>>;

    GrammarValue() = default;
    GrammarValue(std::nullptr_t) {}
    GrammarValue(bool value)
        : m_value(value)
    {}
    GrammarValue(int value)
        : m_value(std::int64_t(value))
    {}
    GrammarValue(std::int64_t value)
        : m_value(value)
    {}
    GrammarValue(double value)
        : m_value(value)
    {}
    GrammarValue(std::string value)
        : m_value(std::move(value))
    {}
    GrammarValue(std::string_view value)
        : m_value(std::string(value))
    {}
    GrammarValue(const char *value)
        : m_value(std::string(value))
    {}
    GrammarValue(GrammarList list)
        : m_value(std::make_shared<GrammarList>(std::move(list)))
    {}
    GrammarValue(GrammarMap map);
    GrammarValue(std::shared_ptr<URI> uri);
    GrammarValue(std::shared_ptr<NameAddrHeader> header);
    GrammarValue(std::shared_ptr<ParsedData> data);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool isDouble() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isList() const { return std::holds_alternative<std::shared_ptr<GrammarList>>(m_value); }
    bool isMap() const { return std::holds_alternative<std::shared_ptr<GrammarMap>>(m_value); }
    bool isUri() const { return std::holds_alternative<std::shared_ptr<URI>>(m_value); }
    bool isNameAddrHeader() const
    {
        return std::holds_alternative<std::shared_ptr<NameAddrHeader>>(m_value);
    }
    bool isParsedData() const
    {
        return std::holds_alternative<std::shared_ptr<ParsedData>>(m_value);
    }

    // Accessors throw std::bad_variant_access when the value holds another kind.
    bool toBool() const { return std::get<bool>(m_value); }
    std::int64_t toInt() const { return std::get<std::int64_t>(m_value); }
    double toDouble() const { return std::get<double>(m_value); }
    const std::string &str() const { return std::get<std::string>(m_value); }
    const GrammarList &list() const { return *std::get<std::shared_ptr<GrammarList>>(m_value); }
    const GrammarMap &map() const;
    const std::shared_ptr<URI> &uri() const { return std::get<std::shared_ptr<URI>>(m_value); }
    const std::shared_ptr<NameAddrHeader> &nameAddrHeader() const
    {
        return std::get<std::shared_ptr<NameAddrHeader>>(m_value);
    }
    const std::shared_ptr<ParsedData> &parsedData() const
    {
        return std::get<std::shared_ptr<ParsedData>>(m_value);
    }

    // Element i of a list value; none when the value is no list or i is out of range.
    const GrammarValue &at(std::size_t i) const;

    // Texts of a nested value joined in order (lists flattened, none skipped); for tests and
    // for actions that rebuild a matched piece from its element values.
    std::string flatText() const;

    // A compact rendering for test failures: "none", "42", "\"text\"", "[a, b]", "{k: v}".
    std::string debugString() const;

    const Variant &variant() const { return m_value; }
    bool operator==(const GrammarValue &other) const;

private:
    Variant m_value;
};

// Insertion-ordered map from text to value; replacing a value keeps its place. Grammar maps
// hold a handful of entries, so a linear search is cheapest.
class GrammarMap
{
public:
    using Entry = std::pair<std::string, GrammarValue>;

    const GrammarValue *find(std::string_view key) const;
    GrammarValue *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    GrammarValue &set(std::string key, GrammarValue value);
    bool remove(std::string_view key);
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    bool operator==(const GrammarMap &other) const;

private:
    std::vector<Entry> m_entries;
};

} // namespace talvenet
