#include "runtime/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace halvestra {

OrderedJsonObject OrderedJsonObject::fromObject(const QJsonObject &object)
{
    OrderedJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    for (auto &member : m_members) {
        if (member.key == key) {
            member.value = value;
            member.nested.reset();
            return *this;
        }
    }
    m_members.push_back({key, value, nullptr});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &value)
{
    insert(key, QJsonValue(value.toObject()));
    for (auto &member : m_members) {
        if (member.key == key)
            member.nested = std::make_shared<OrderedJsonObject>(value);
    }
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const auto &member : m_members)
        result.append(member.key);
    return result;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const auto &member : m_members)
        object.insert(member.key, member.value);
    return object;
}

QByteArray compactJson(const QJsonValue &value)
{
    // QJsonDocument writes only objects and arrays; a one-element array carries any value.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &member : m_members) {
        if (!first)
            out += ',';
        first = false;
        out += compactJson(QJsonValue(member.key));
        out += ':';
        out += member.nested ? member.nested->toJson() : compactJson(member.value);
    }
    out += '}';
    return out;
}

} // namespace halvestra
