#pragma once

#include "features/queues/queue_work.h"
#include "runtime/providers/future_provider.h"

#include <optional>

namespace halvestra {

// The agent's queue figures for today; none while nobody is signed in. Freed when no view
// watches it, so each opening of a today view fetches them again; a failure stays until a view
// refreshes it.
extern const FutureProvider<std::optional<QueueToday>> queueTodayProvider;

} // namespace halvestra
