#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class FilesApi;

// The file store over the collaboration link's pinned client; none while the link is not
// ready, and a new one whenever the link changes.
extern const Provider<std::shared_ptr<FilesApi>> filesApiProvider;

} // namespace halvestra
