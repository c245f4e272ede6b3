/*
 * Turns the JSON reply of the phone-session request into a PhoneCredentials value or throws
 * FormatException. The four texts and the expiry are mandatory and read first, in a fixed order,
 * so the first bad one decides the exception. The ICE server list is optional and read leniently:
 * once it is known to be a list, a malformed element or URL is dropped and the rest is kept.
 */
#include "features/phone/phone_credentials.h"

#include "runtime/format_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace halvestra {

namespace {

QString requiredText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value, which is refused here just like null or a number; an
    // empty string passes.
    if (!value.isString())
        throw FormatException(QStringLiteral("Expected \"") + key +
                              QStringLiteral("\" to be a text."));
    return value.toString();
}

QDateTime requiredInstant(const QJsonObject &object, const QString &key)
{
    const QString text = requiredText(object, key);
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Unparsable text gives an invalid QDateTime rather than an error, so it has to be caught
    // here.
    if (!instant.isValid())
        throw FormatException(QStringLiteral("Invalid date format: ") + text);
    return instant;
}

// An element counts only with a list of URLs, a user name and a credential; one entry per URL.
void appendIceServers(QList<QMap<QString, QString>> &servers, const QJsonValue &element)
{
    // A non-object converts to an empty object, so these lookups can run before the type checks
    // below.
    const QJsonObject object = element.toObject();
    const QJsonValue urls = object.value(QStringLiteral("urls"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    const QJsonValue credential = object.value(QStringLiteral("credential"));
    if (!element.isObject() || !urls.isArray() || !username.isString() || !credential.isString())
        return;
    for (const QJsonValue &url : urls.toArray()) {
        if (!url.isString())
            continue;
        // An element with two URLs adds two maps that repeat the same user name and credential.
        servers.append({{QStringLiteral("urls"), url.toString()},
                        {QStringLiteral("username"), username.toString()},
                        {QStringLiteral("credential"), credential.toString()}});
    }
}

} // namespace

PhoneCredentials PhoneCredentials::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    const QJsonObject object = json.toObject();
    PhoneCredentials credentials;
    credentials.url = requiredText(object, QStringLiteral("url"));
    credentials.addressOfRecord = requiredText(object, QStringLiteral("addressOfRecord"));
    credentials.username = requiredText(object, QStringLiteral("username"));
    credentials.password = requiredText(object, QStringLiteral("password"));
    credentials.expiresAt = requiredInstant(object, QStringLiteral("expiresAt"));
    const QJsonValue iceServers = object.value(QStringLiteral("iceServers"));
    // An absent key and an explicit null both leave the list empty; other non-list values throw.
    if (iceServers.isUndefined() || iceServers.isNull())
        return credentials;
    if (!iceServers.isArray())
        throw FormatException(QStringLiteral("Expected \"iceServers\" to be a list."));
    for (const QJsonValue &element : iceServers.toArray())
        appendIceServers(credentials.iceServers, element);
    return credentials;
}

} // namespace halvestra
