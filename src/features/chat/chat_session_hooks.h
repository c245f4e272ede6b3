#pragma once

#include "runtime/providers/provider_container.h"

namespace halvestra {

// Chat's part of sign-in, added where the app's container is made: before a new session is
// stored the chat push marker is forgotten, and when a session ends or gives way the
// collaboration cache is wiped, then the shared files' uploads and downloads.
ProviderOverride chatSessionHooks();

} // namespace halvestra
