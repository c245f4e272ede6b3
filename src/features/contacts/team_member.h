#pragma once

#include "features/contacts/team_presence.h"

#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;

namespace halvestra {

// One colleague of the team directory, as the PBX lists it.
struct TeamMember
{
    QString subscriberId; // the key live presence is reported under
    std::optional<QString> personId;
    QString displayName;
    std::optional<QString> departmentName;
    QString primaryNumber;
    QStringList numbers; // other numbers, without the primary one
    TeamPresence presence = TeamPresence::unknown;
    bool onBreak = false;
    bool self = false; // the signed-in user's own entry

    // Throws FormatException for a missing or mistyped required key.
    static TeamMember fromJson(const QJsonObject &json);

    // The query comes trimmed and lower-cased; only the name and the primary number are searched.
    bool matches(const QString &query) const;

    bool operator==(const TeamMember &) const = default;
};

} // namespace halvestra
