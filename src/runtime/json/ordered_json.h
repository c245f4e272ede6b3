#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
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
    // Texts are kept as they are (cheaper than a QJsonValue when many are written).
    OrderedJsonObject &insert(const QString &key, const QString &value);
    OrderedJsonObject &insert(const QString &key, const char *value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);
    OrderedJsonObject &insert(const QString &key, OrderedJsonObject &&value);
    // An array of ordered objects.
    OrderedJsonObject &insert(const QString &key, const QList<OrderedJsonObject> &items);
    OrderedJsonObject &insert(const QString &key, QList<OrderedJsonObject> &&items);

    bool isEmpty() const { return m_members.empty(); }
    QStringList keys() const;
    QJsonObject toObject() const;
    // Compact JSON text, members in insertion order.
    QByteArray toJson() const;

private:
    struct Member
    {
        QString key;
        // A plain value or a text, or else an ordered object or a list of them.
        QJsonValue value;
        std::optional<QString> text;
        std::shared_ptr<const OrderedJsonObject> nested;
        std::shared_ptr<const QList<OrderedJsonObject>> nestedList;

        QJsonValue toValue() const;
    };
    Member &memberFor(const QString &key);
    void appendTo(QByteArray &out) const;

    std::vector<Member> m_members;
};

// Compact JSON text of any value (objects in QJsonObject order).
QByteArray compactJson(const QJsonValue &value);

} // namespace halvestra
