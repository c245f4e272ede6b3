#include "features/chat/calls/cached_calls_controller.h"

#include "features/chat/calls/call_sources.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/providers/provider_container.h"

namespace halvestra {

namespace {

using namespace std::chrono_literals;

constexpr auto pollInterval = 30s;

} // namespace

template<typename State>
CachedCallsController<State>::CachedCallsController(ProviderContainer &container, State initial)
    : StateController<State>(std::move(initial))
    , m_container(container)
{}

template<typename State>
void CachedCallsController<State>::start()
{
    m_container.listen(this, activeCallProvider, [this](bool before, bool now) {
        if (!before || now)
            return;
        // Ended timers leave the list as new ones join it.
        std::erase_if(m_afterCall, [](const AppTimer &timer) { return !timer.isActive(); });
        AppClock &clock = *m_container.read(appClockProvider);
        m_afterCall.push_back(clock.singleShot(2s, [this] { refreshInBackground(); }));
        m_afterCall.push_back(clock.singleShot(8s, [this] { refreshInBackground(); }));
    });
    m_container.listen(this, appForegroundProvider, [this](bool before, bool now) {
        if (!before && now)
            refreshInBackground();
    });
    m_poll = m_container.read(appClockProvider)->periodic(pollInterval, [this] {
        if (m_container.read(appForegroundProvider)->state())
            refreshInBackground();
    });
    QMetaObject::invokeMethod(
        this, [this] { unawaited(restoreThenRefresh(), ignoreTaskError); }, Qt::QueuedConnection);
}

template<typename State>
void CachedCallsController<State>::stop()
{
    m_poll.cancel();
    m_afterCall.clear();
}

template<typename State>
void CachedCallsController<State>::refreshInBackground()
{
    if (this->isAlive())
        unawaited(refresh(), ignoreTaskError);
}

template<typename State>
QCoro::Task<void> CachedCallsController<State>::restoreThenRefresh()
{
    const AliveGuard g = this->guard();
    auto restoring = restore();
    co_await std::move(restoring);
    if (!g)
        co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

template class CachedCallsController<ConversationCalls>;
template class CachedCallsController<RecentCalls>;

} // namespace halvestra
