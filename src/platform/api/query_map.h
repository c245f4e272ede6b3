#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace halvestra {

// The query parameters of a request in the order they were inserted: the PBX reads some lists
// as one parameter per element, in order, so neither a sorted map nor unique keys will do.
class QueryMap
{
public:
    QueryMap() = default;
    QueryMap(std::initializer_list<std::pair<QString, QString>> items);

    // Sets a parameter; inserting a key again replaces its value in place.
    void insert(const QString &key, const QString &value);
    // A list: one parameter per element, repeating the key, in list order.
    void insert(const QString &key, const QStringList &values);

    bool isEmpty() const { return m_entries.isEmpty(); }
    // Every parameter as it goes on the wire: key and value, lists expanded.
    QList<std::pair<QString, QString>> items() const;

private:
    QList<std::pair<QString, QStringList>> m_entries;
};

} // namespace halvestra
