#pragma once

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "runtime/providers/future_provider.h"

#include <QHash>
#include <QList>

class QJsonValue;

namespace halvestra {

// The team directory as the PBX sent it, in its order; empty without a request while signed out.
extern const FutureProvider<QList<TeamMember>> teamListProvider;
// The company's client book, in the PBX's order.
extern const FutureProvider<QList<ClientContact>> clientContactsProvider;
// The team list with the live presence of every colleague laid over it.
extern const Provider<AsyncValue<QList<TeamMember>>> teamProvider;

// The answers of the two list requests: a JSON array of objects, read in order; any other shape
// or one unreadable element fails the whole list with FormatException.
QList<TeamMember> parseTeamList(const QJsonValue &body);
QList<ClientContact> parseClientList(const QJsonValue &body);

// Each member whose subscriber id has live presence, with that presence (and a break only when
// the live value says so); the others unchanged.
QList<TeamMember> withLivePresence(const QList<TeamMember> &members,
                                   const QHash<QString, TeamPresence> &presenceById);

} // namespace halvestra
