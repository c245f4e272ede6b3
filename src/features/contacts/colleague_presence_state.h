#pragma once

#include "features/contacts/team_presence.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QJsonObject;

namespace halvestra {

using PresenceChange = std::pair<QString, TeamPresence>; // subscriber id, new presence

// The live presence of every colleague: the last snapshot with the events applied after it.
struct ColleaguePresenceState
{
    std::optional<QString> etag;    // sent as "If-None-Match" on the next poll
    std::optional<QString> version; // none before the first snapshot
    QHash<QString, TeamPresence> presenceById;
    QHash<QString, TeamPresence> presenceByNumber;
    QHash<QString, QString> numberById;

    // A whole state from a snapshot and its ETag; without an ETag the quoted version stands in.
    // Throws FormatException when a required key is missing or mistyped.
    static ColleaguePresenceState fromJson(const QJsonObject &snapshot,
                                           const std::optional<QString> &etag);

    // The state after one event: the changes applied in order, a subscriber not seen before
    // added by id only; the version moves on and the etag becomes the quoted version.
    ColleaguePresenceState apply(const QString &nextVersion,
                                 const QList<PresenceChange> &changes) const;

    bool operator==(const ColleaguePresenceState &) const = default;
};

// The version as the PBX quotes it in its ETag.
QString quotedPresenceVersion(const QString &version);

} // namespace halvestra
