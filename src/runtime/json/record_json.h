#pragma once

#include "runtime/clock/chat_time.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"
#include "runtime/json/wire_names.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <type_traits>

// The reading rules the PBX's JSON records share. A required key that is absent, null or of the
// wrong JSON type fails the record, and so does an optional key holding the wrong type; absent and
// null optional keys take their defaults. Every failure is a FormatException, which the API client
// reports as "API_RESPONSE_INVALID".
namespace halvestra::recordjson {

QJsonObject objectOf(const QJsonValue &json);
QJsonArray arrayOf(const QJsonValue &json);

// A JSON number as a whole number, truncated toward zero. A number outside the 64-bit range has
// no such value and fails, as does anything that is not a number.
qint64 integerOf(const QJsonValue &value, const char *key);

bool isAbsent(const QJsonObject &object, const char *key);

// The failure of a text that names no value of the key's enum.
FormatException unknownName(const QString &text, const char *key);

QString requiredString(const QJsonObject &object, const char *key);
std::optional<QString> optionalString(const QJsonObject &object, const char *key);
QString stringOr(const QJsonObject &object, const char *key, const QString &fallback);

qint64 requiredInt(const QJsonObject &object, const char *key);
std::optional<qint64> optionalInt(const QJsonObject &object, const char *key);
qint64 intOr(const QJsonObject &object, const char *key, qint64 fallback);

bool boolOr(const QJsonObject &object, const char *key, bool fallback);

// An enum written by name, read strictly: a text that names no value fails the record.
template<typename Enum, std::size_t N>
Enum requiredName(const WireNames<Enum, N> &names, const QJsonObject &object, const char *key)
{
    const QString text = requiredString(object, key);
    if (const auto value = valueNamed(names, text))
        return *value;
    throw unknownName(text, key);
}

QJsonObject requiredObject(const QJsonObject &object, const char *key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const char *key);
// The elements of a list; none when the key is absent.
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const char *key);
QJsonArray requiredArray(const QJsonObject &object, const char *key);

// A required time: absent or unparseable fails.
ChatTime requiredTime(const QJsonObject &object, const char *key);
// An optional time that must parse when present.
std::optional<ChatTime> strictOptionalTime(const QJsonObject &object, const char *key);
// An optional time where an unparseable text reads as none (a non-text value still fails).
std::optional<ChatTime> lenientTime(const QJsonObject &object, const char *key);

// Each element of a list read as an object by `read`.
template<typename Read>
auto listOf(const QJsonArray &array, Read read)
{
    QList<std::invoke_result_t<Read, const QJsonObject &>> items;
    items.reserve(array.size());
    for (const QJsonValue &element : array)
        items.append(read(objectOf(element)));
    return items;
}

// The same for a list that may be absent (or null): then no items.
template<typename Read>
auto optionalListOf(const QJsonObject &object, const char *key, Read read)
{
    return listOf(optionalArray(object, key).value_or(QJsonArray()), read);
}

// Writing: optional members are left out when absent.
void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<QString> &value);
void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<qint64> &value);
void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<ChatTime> &value);

template<typename T>
QList<OrderedJsonObject> writtenList(const QList<T> &items)
{
    QList<OrderedJsonObject> written;
    written.reserve(items.size());
    for (const T &item : items)
        written.append(item.toJson());
    return written;
}

} // namespace halvestra::recordjson
