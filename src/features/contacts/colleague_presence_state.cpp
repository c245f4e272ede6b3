/*
 * Holds presence under both subscriber id and number, with a third map from id to number that
 * links them. A snapshot fills all three; an event names only ids, so apply() needs that third map
 * to keep the numbers in step. Both return a new value and leave existing state alone.
 */
#include "features/contacts/colleague_presence_state.h"

#include "runtime/json/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>

namespace halvestra {

QString quotedPresenceVersion(const QString &version)
{
    return u'"' + version + u'"';
}

ColleaguePresenceState ColleaguePresenceState::fromJson(const QJsonObject &snapshot,
                                                        const std::optional<QString> &etag)
{
    ColleaguePresenceState state;
    state.version = requireString(snapshot, QStringLiteral("version"));
    state.etag = etag ? *etag : quotedPresenceVersion(*state.version);
    for (const QJsonValue &element :
         requireJsonArray(snapshot.value(QStringLiteral("colleagues")))) {
        const QJsonObject colleague = requireJsonObject(element);
        const QString id = requireString(colleague, QStringLiteral("subscriberId"));
        const QString number = requireString(colleague, QStringLiteral("number"));
        const TeamPresence presence =
            parseTeamPresence(requireString(colleague, QStringLiteral("presence")));
        // If an id or number occurs twice in the snapshot, the later entry wins.
        state.presenceById.insert(id, presence);
        state.presenceByNumber.insert(number, presence);
        state.numberById.insert(id, number);
    }
    return state;
}

ColleaguePresenceState ColleaguePresenceState::apply(const QString &nextVersion,
                                                     const QList<PresenceChange> &changes) const
{
    ColleaguePresenceState next = *this;
    for (const auto &[id, presence] : changes) {
        next.presenceById.insert(id, presence);
        const auto number = numberById.constFind(id);
        // The number of an id that no snapshot listed is unknown, so only the id map learns its
        // presence.
        if (number != numberById.cend())
            next.presenceByNumber.insert(*number, presence);
    }
    next.version = nextVersion;
    // The etag moves with the version, so that the next poll asks for changes since this event,
    // not since the older snapshot.
    next.etag = quotedPresenceVersion(nextVersion);
    return next;
}

} // namespace halvestra
