#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace halvestra {

class CollabStore;

// The cache of the whole run. Reading it fails when Qt has no SQLite driver.
extern const Provider<std::shared_ptr<CollabStore>> collabStoreProvider;

} // namespace halvestra
