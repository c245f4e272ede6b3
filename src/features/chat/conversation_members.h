#pragma once

#include "features/chat/actor_ref.h"
#include "runtime/providers/future_provider.h"

#include <QList>
#include <QString>

namespace halvestra {

// A conversation's members in the PBX's order, fetched once per collaboration client and kept
// for the whole run; empty without a client.
extern const ControllerFamily<FutureController<QList<ConversationMember>>, QString>
    conversationMembersProvider;
// The same list for a view that shows it: freed when no view watches it, fetched again when
// invalidated, and never retried on its own.
extern const ControllerFamily<FutureController<QList<ConversationMember>>, QString>
    conversationMemberListProvider;

} // namespace halvestra
