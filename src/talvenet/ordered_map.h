#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvenet {

// A small map that keeps insertion order; replacing a value keeps its position. SIP parameter
// and header maps hold a handful of entries, so a linear search beats hashing here.
template<typename V>
class OrderedMap
{
public:
    using Entry = std::pair<std::string, V>;

    const V *find(std::string_view key) const
    {
        for (const auto &entry : m_entries)
            if (sameKey(entry.first, key))
                return &entry.second;
        return nullptr;
    }
    V *find(std::string_view key)
    {
        for (auto &entry : m_entries)
            if (sameKey(entry.first, key))
                return &entry.second;
        return nullptr;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Inserts at the end, or replaces in place when the key exists.
    V &set(std::string key, V value)
    {
        if (V *existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        m_entries.emplace_back(std::move(key), std::move(value));
        return m_entries.back().second;
    }
    // The value under the key, inserted default-constructed at the end when missing.
    V &operator[](std::string_view key)
    {
        if (V *existing = find(key))
            return *existing;
        m_entries.emplace_back(std::string(key), V{});
        return m_entries.back().second;
    }
    bool remove(std::string_view key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { m_entries.clear(); }
    void reserve(std::size_t n) { m_entries.reserve(n); }

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

    bool operator==(const OrderedMap &) const = default;

private:
    // Keys of one map mostly differ in length or first letter: those decide without a call.
    static bool sameKey(const std::string &stored, std::string_view key)
    {
        return stored.size() == key.size() && (key.empty() || stored[0] == key[0]) &&
               std::string_view(stored) == key;
    }

    std::vector<Entry> m_entries;
};

} // namespace talvenet
