#pragma once

#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"

#include <QCoroTask>

#include <vector>

namespace halvestra {

class ProviderContainer;

// A list of calls kept from the call history and cached: once started it shows the cache, then
// refreshes on the next turn, as the app comes to the front, every 30 s while it is there, and
// 2 s and 8 s after a call of the user ended.
template<typename State>
class CachedCallsController : public StateController<State>
{
public:
    // The triggers above, then the cache and a refresh on the next turn.
    void start();
    // On disposal: no timer fires any more.
    void stop();
    virtual QCoro::Task<void> refresh() = 0;

protected:
    CachedCallsController(ProviderContainer &container, State initial);
    virtual QCoro::Task<void> restore() = 0;

    ProviderContainer &m_container;

private:
    QCoro::Task<void> restoreThenRefresh();
    void refreshInBackground();

    AppTimer m_poll;
    std::vector<AppTimer> m_afterCall;
};

} // namespace halvestra
