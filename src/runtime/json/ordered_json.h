#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace halvestra {

// A JSON object that keeps its members in insertion order. QJsonObject sorts its keys, but the
// PBX and the stored identity expect members in a fixed order, so bodies are written with this.
class OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    // Members of a QJsonObject, in its (sorted) order.
    static OrderedJsonObject fromObject(const QJsonObject &object);

    // Adds the member at the end, or replaces the value of an existing member in place.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);

    bool isEmpty() const { return m_members.empty(); }
    QStringList keys() const;
    QJsonObject toObject() const;
    // Compact JSON text, members in insertion order.
    QByteArray toJson() const;

private:
    struct Member
    {
        QString key;
        QJsonValue value;
        // Set when the member is itself an ordered object.
        std::shared_ptr<OrderedJsonObject> nested;
    };
    std::vector<Member> m_members;
};

// Compact JSON text of any value (objects in QJsonObject order).
QByteArray compactJson(const QJsonValue &value);

} // namespace halvestra
