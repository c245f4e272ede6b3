/*
 * Checks the type of decoded JSON values before converting them, because Qt's own conversions
 * return an empty or default value on a mismatch instead of reporting it. A mismatch throws
 * FormatException, and the readers that take a key name it in the message.
 */
#include "runtime/json/json_fields.h"

#include "runtime/format_exception.h"

namespace halvestra {

namespace {

[[noreturn]] void wrongType(const QString &what, const QString &key)
{
    throw FormatException(QStringLiteral("Expected %1 at \"%2\".").arg(what, key));
}

} // namespace

QJsonObject requireJsonObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    return value.toObject();
}

QJsonArray requireJsonArray(const QJsonValue &value)
{
    if (!value.isArray())
        throw FormatException(QStringLiteral("Expected a JSON array."));
    return value.toArray();
}

QString requireString(const QJsonObject &object, const QString &key)
{
    // An absent key reads as Undefined, which is no string, so a missing member, a null and a
    // number all fail alike.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        wrongType(QStringLiteral("a string"), key);
    return value.toString();
}

bool requireBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        wrongType(QStringLiteral("a boolean"), key);
    return value.toBool();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Tested before the type, since neither Undefined nor null would pass isString.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(QStringLiteral("a string"), key);
    return value.toString();
}

} // namespace halvestra
