#pragma once

#include <QString>

#include <optional>

class QJsonObject;

namespace halvestra {

// One customer of the company's shared client book.
struct ClientContact
{
    QString id;
    QString displayName;
    QString phoneNumber;
    std::optional<QString> organization;

    // Throws FormatException for a missing or mistyped required key.
    static ClientContact fromJson(const QJsonObject &json);

    // The query comes trimmed and lower-cased.
    bool matches(const QString &query) const;

    bool operator==(const ClientContact &) const = default;
};

} // namespace halvestra
