/*
 * Reads and writes single fields of JSON records. The readers build on each other: present refuses
 * an absent or null member, the required forms add a type check, the optional forms ask isAbsent
 * first and then call the required one, and the forms with a fallback wrap the optional ones or
 * make the same test. A fallback therefore covers absence only, and a value of the wrong type
 * still throws FormatException. In the other direction insertIfPresent leaves out members that
 * have no value.
 */
#include "runtime/json/record_json.h"

#include "runtime/format_exception.h"

#include <QVariant>

#include <cmath>

namespace halvestra::recordjson {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw FormatException(
        QStringLiteral("Expected %1 at \"%2\".").arg(QLatin1String(expected), QLatin1String(key)));
}

// Null counts as missing here. The type is left to the caller, which knows what it expects.
QJsonValue present(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        throw FormatException(QStringLiteral("Missing \"%1\".").arg(QLatin1String(key)));
    return value;
}

} // namespace

QJsonObject objectOf(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    return json.toObject();
}

QJsonArray arrayOf(const QJsonValue &json)
{
    if (!json.isArray())
        throw FormatException(QStringLiteral("Expected a JSON array."));
    return json.toArray();
}

// Returns whole numbers exactly and cuts fractions toward zero: 3.9 gives 3 and -3.9 gives -3.
qint64 integerOf(const QJsonValue &value, const char *key)
{
    if (!value.isDouble())
        wrongType(key, "a number");
    // Qt keeps a whole number that fits 64 bits as an integer; anything else arrives as a double.
    const QVariant number = value.toVariant();
    // Taking the stored integer avoids a trip through double, which would turn 9007199254740993
    // into 9007199254740992.
    if (number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    const double real = value.toDouble();
    // 2^63 is exactly representable; casting a value at or beyond it is undefined behaviour.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits in a qint64 and 2^63 doesn't. NaN and infinity must be
    // stopped here too, before the cast.
    if (!std::isfinite(real) || real >= limit || real < -limit)
        wrongType(key, "a number in the 64-bit range");
    return qint64(std::trunc(real));
}

bool isAbsent(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

// Returns the exception rather than throwing it, so the throw stands in the caller.
FormatException unknownName(const QString &text, const char *key)
{
    return FormatException(
        QStringLiteral("Unknown value \"%1\" at \"%2\".").arg(text, QLatin1String(key)));
}

QString requiredString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = present(object, key);
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    // Reached only for a member that is there, so a number in place of a string throws instead of
    // reading as none.
    return requiredString(object, key);
}

QString stringOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    // An empty string that is present is returned as it is, not replaced by the fallback.
    return optionalString(object, key).value_or(fallback);
}

qint64 requiredInt(const QJsonObject &object, const char *key)
{
    return integerOf(present(object, key), key);
}

std::optional<qint64> optionalInt(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    return requiredInt(object, key);
}

qint64 intOr(const QJsonObject &object, const char *key, qint64 fallback)
{
    // A present 0 is kept, and a present 3.9 gives 3; neither brings in the fallback.
    return optionalInt(object, key).value_or(fallback);
}

bool boolOr(const QJsonObject &object, const char *key, bool fallback)
{
    // Absence is settled first, so a null gives the fallback while a 0 or "true" fails the type
    // check below.
    if (isAbsent(object, key))
        return fallback;
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

QJsonObject requiredObject(const QJsonObject &object, const char *key)
{
    const QJsonValue value = present(object, key);
    if (!value.isObject())
        wrongType(key, "an object");
    return value.toObject();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    return requiredObject(object, key);
}

QJsonArray requiredArray(const QJsonObject &object, const char *key)
{
    const QJsonValue value = present(object, key);
    if (!value.isArray())
        wrongType(key, "a list");
    return value.toArray();
}

std::optional<QJsonArray> optionalArray(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    return requiredArray(object, key);
}

ChatTime requiredTime(const QJsonObject &object, const char *key)
{
    // A value that isn't a string already throws inside requiredString; the check below handles
    // strings that don't parse.
    const auto time = ChatTime::parse(requiredString(object, key));
    if (!time)
        wrongType(key, "an ISO-8601 time");
    return *time;
}

// Only an absent or null member gives none; a text that is no valid time throws.
std::optional<ChatTime> strictOptionalTime(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    return requiredTime(object, key);
}

std::optional<ChatTime> lenientTime(const QJsonObject &object, const char *key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    // A text that doesn't parse gives none, just like an absent member, so callers can't tell the
    // two apart. A value that isn't a string still throws.
    return ChatTime::parse(requiredString(object, key));
}

void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<QString> &value)
{
    // Without a value the key is left out rather than written as null, and a member already stored
    // under it stays unchanged.
    if (value)
        object.insert(key, *value);
}

void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertIfPresent(OrderedJsonObject &object, const QString &key,
                     const std::optional<ChatTime> &value)
{
    // Stored as UTC text in the form requiredTime reads, with microseconds kept when they aren't
    // zero.
    if (value)
        object.insert(key, value->toWire());
}

} // namespace halvestra::recordjson
