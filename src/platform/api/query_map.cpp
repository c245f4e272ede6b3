/*
 * Keeps request parameters as a list of keys with their values, and flattens it to one pair per
 * value when read.
 */
#include "platform/api/query_map.h"

#include <algorithm>

namespace halvestra {

QueryMap::QueryMap(std::initializer_list<std::pair<QString, QString>> items)
{
    // A key listed twice keeps its first place and takes the later value.
    for (const auto &[key, value] : items)
        insert(key, value);
}

void QueryMap::insert(const QString &key, const QString &value)
{
    insert(key, QStringList{value});
}

void QueryMap::insert(const QString &key, const QStringList &values)
{
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(),
                                       [&](const auto &entry) { return entry.first == key; });
    if (existing != m_entries.end())
        existing->second = values;
    else
        m_entries.append({key, values});
}

QList<std::pair<QString, QString>> QueryMap::items() const
{
    QList<std::pair<QString, QString>> out;
    for (const auto &[key, values] : m_entries) {
        // An empty list yields no pair: a with 1 and 2 followed by b with no values gives a=1,
        // a=2.
        for (const QString &value : values)
            out.append({key, value});
    }
    return out;
}

} // namespace halvestra
