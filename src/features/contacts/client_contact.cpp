/*
 * Builds a contact from JSON, where only the organization may be absent, and tests it against a
 * search text.
 */
#include "features/contacts/client_contact.h"

#include "runtime/json/json_fields.h"

#include <QJsonObject>

namespace halvestra {

ClientContact ClientContact::fromJson(const QJsonObject &json)
{
    ClientContact contact;
    contact.id = requireString(json, QStringLiteral("id"));
    contact.displayName = requireString(json, QStringLiteral("displayName"));
    contact.phoneNumber = requireString(json, QStringLiteral("phoneNumber"));
    contact.organization = optionalString(json, QStringLiteral("organization"));
    return contact;
}

bool ClientContact::matches(const QString &query) const
{
    // An empty query matches every contact. The phone number is compared as stored, so "4930" does
    // not find "+49 30".
    return displayName.contains(query, Qt::CaseInsensitive) || phoneNumber.contains(query) ||
           (organization && organization->contains(query, Qt::CaseInsensitive));
}

} // namespace halvestra
