#include "runtime/navigation/route_requests.h"

namespace halvestra {

const Provider<std::shared_ptr<RouteRequests>>
    routeRequestsProvider([](Ref &) { return std::make_shared<RouteRequests>(); },
                          {false, "routeRequestsProvider"});

} // namespace halvestra
