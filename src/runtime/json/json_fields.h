#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvestra {

// Readers of decoded JSON that throw FormatException when a value has another type, so one
// bad field fails the whole record the way a typed cast would.
QJsonObject requireJsonObject(const QJsonValue &value);
QJsonArray requireJsonArray(const QJsonValue &value);
QString requireString(const QJsonObject &object, const QString &key);
bool requireBool(const QJsonObject &object, const QString &key);
// Absent or null gives none; any other type than a string fails.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);

} // namespace halvestra
