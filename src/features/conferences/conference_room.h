#pragma once

#include "runtime/providers/future_provider.h"

#include <QList>
#include <QString>

class QJsonValue;

namespace halvestra {

// One of the company's conference rooms: a fixed number several people call.
struct ConferenceRoom
{
    QString id;
    QString name;
    QString number;
    bool pinRequired = false; // callers type the room PIN on the keypad once connected
    qint64 maxParticipants = 0;

    bool operator==(const ConferenceRoom &) const = default;
};

// The answer of the rooms request: a JSON array of room objects, in order; any other shape or
// one unreadable room throws FormatException.
QList<ConferenceRoom> parseConferenceRooms(const QJsonValue &body);

// The rooms, fetched by each first watcher and dropped when nobody watches; empty without a
// request while signed out; a failure stays until refreshed.
extern const FutureProvider<QList<ConferenceRoom>> conferenceRoomsProvider;

} // namespace halvestra
