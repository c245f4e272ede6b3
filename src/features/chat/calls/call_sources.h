#pragma once

#include "features/chat/chat_enums.h"
#include "runtime/clock/chat_time.h"
#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// The kind of the user's own chat actor; none while the status is unknown or names no actor.
extern const Provider<std::optional<ActorKind>> ownActorKindProvider;
// The start of this device's content when its access is limited; calls before it never show.
extern const Provider<std::optional<ChatTime>> callContentFromProvider;
// The colleague numbers of a counterpart number over the team directory (empty while it loads),
// joined with ",".
extern const ProviderFamily<QString, QString> colleagueNumbersProvider;
// A call is ringing, being placed, answered or talked on.
extern const Provider<bool> activeCallProvider;

} // namespace halvestra
