/*
 * Reads one colleague from the PBX's JSON and matches colleagues against a search text.
 */
#include "features/contacts/team_member.h"

#include "runtime/json/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>

namespace halvestra {

namespace {

QStringList otherNumbers(const QJsonObject &json, const QString &primary)
{
    const QJsonValue value = json.value(QStringLiteral("numbers"));
    // A missing or null key means no other numbers; any other value must be an array.
    if (value.isUndefined() || value.isNull())
        return {};
    QStringList numbers;
    for (const QJsonValue &entry : requireJsonArray(value)) {
        // Entries that are not strings are skipped without failing the member. The comparison is
        // on exact text, so the primary number in another spelling stays in the list.
        if (entry.isString() && entry.toString() != primary)
            numbers.append(entry.toString());
    }
    return numbers;
}

} // namespace

TeamMember TeamMember::fromJson(const QJsonObject &json)
{
    TeamMember member;
    member.subscriberId = requireString(json, QStringLiteral("subscriberId"));
    member.personId = optionalString(json, QStringLiteral("personId"));
    member.displayName = requireString(json, QStringLiteral("displayName"));
    member.departmentName = optionalString(json, QStringLiteral("departmentName"));
    member.primaryNumber = requireString(json, QStringLiteral("primaryNumber"));
    // Needs the primary number, so that is read first.
    member.numbers = otherNumbers(json, member.primaryNumber);
    member.presence = parseTeamPresence(requireString(json, QStringLiteral("presence")));
    // Break comes from its own key, apart from presence, so a member can be busy and on break at
    // once. A missing key compares unequal and gives false.
    member.onBreak =
        json.value(QStringLiteral("availability")) == QJsonValue(QStringLiteral("break"));
    member.self = requireBool(json, QStringLiteral("self"));
    return member;
}

bool TeamMember::matches(const QString &query) const
{
    // The query is lower case already; folding the name in place spares a lowered copy per member.
    return displayName.contains(query, Qt::CaseInsensitive) || primaryNumber.contains(query);
}

} // namespace halvestra
