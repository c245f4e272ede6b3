/*
 * Gives pages ready-made navigation actions over one request object per container.
 */
#include "runtime/navigation/route_requests.h"

#include <QPointer>

namespace halvestra {

const Provider<std::shared_ptr<RouteRequests>>
    routeRequestsProvider([](Ref &) { return std::make_shared<RouteRequests>(); },
                          {false, "routeRequestsProvider"});

std::function<void()> goTo(ProviderContainer &container, QString location)
{
    // The container is looked up when the action runs; once it is destroyed, the action does
    // nothing.
    return [at = QPointer<ProviderContainer>(&container), location = std::move(location)] {
        if (at)
            at->read(routeRequestsProvider)->go(location);
    };
}

std::function<void()> backAction(ProviderContainer &container)
{
    // Whether a page can be left is settled here, not at the tap.
    std::shared_ptr<RouteRequests> requests = container.read(routeRequestsProvider);
    if (!requests->canPop())
        return {};
    return [requests] { requests->pop(); };
}

} // namespace halvestra
