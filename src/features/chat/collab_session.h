#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// Tells signed-in sessions apart: the session's access token while signed in, none otherwise.
// Every per-session controller watches it, so a sign-in, sign-out or new token rebuilds them.
// It is a secret: never shown, logged or stored.
extern const Provider<std::optional<QString>> collabSessionProvider;

} // namespace halvestra
