#pragma once

#include "features/history/history_feed.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/provider_container.h"

#include <chrono>
#include <memory>

namespace halvestra {

// The desktop's own copy of the history: the same paged feed, reloaded on a timer.
using DesktopHistoryState = HistoryFeedState;

// Loads page 1 as soon as it is made, then reloads every page it holds every 15 s for as long as
// a view watches it. Reloads are not serialised: each finished load replaces the state, and
// nothing is written once the provider has let the controller go.
class DesktopHistoryController : public HistoryFeed
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds reloadEvery{15};

    DesktopHistoryController(ProviderContainer &container, std::shared_ptr<AppClock> clock);

private:
    void reloadWhileAlive();

    std::shared_ptr<AppClock> m_clock;
    AppTimer m_reload;
};

// Freed when the last view lets go; the next watcher starts again from page 1.
extern const ControllerProvider<DesktopHistoryController> desktopHistoryProvider;

} // namespace halvestra
