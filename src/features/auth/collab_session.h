#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// The access token of the signed-in session, none when signed out. It only tells sessions apart:
// per-session controllers watch it to start afresh. Never shown, logged or stored.
extern const Provider<std::optional<QString>> collabSessionProvider;

} // namespace halvestra
