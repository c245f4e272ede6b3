/*
 * Connects the router to the app's state: a change in a watched provider calls bump, which
 * refreshes the router, and its redirect callback takes a fresh snapshot through inputs() and
 * hands it to appRedirect. Navigation asked for elsewhere arrives through RouteRequests signals
 * and ends in go, push or pop. The constructor subscribes first, then creates the router, starts
 * it and only then connects the requests. What the constructor watches and what inputs() reads
 * must stay in step, or a change would not refresh the router.
 */
#include "app/router/app_router.h"

#include "app/desktop/desktop_window.h"
#include "app/router/app_redirect.h"
#include "features/auth/sign_in_status.h"
#include "features/chat/collaboration_summary.h"
#include "features/connect/pairing_link_controller.h"
#include "features/phone/call_minimised.h"
#include "features/phone/phone_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include <tuple>

namespace halvestra {

AppRouter::AppRouter(ProviderContainer &container, bool desktop, RouteTable routes,
                     QString initialLocation)
    : m_container(&container)
    , m_desktop(desktop)
{
    // Every change the redirect depends on refreshes the router; comparisons are narrowed to
    // the part the redirect reads, so unrelated changes do not re-run it.
    container.listen(this, signInStatusProvider,
                     [this](const SignInStatus &, const SignInStatus &) { bump(); });
    container.select(
        this, phoneControllerProvider, [](const PhoneState &p) { return p.showsCallScreen(); },
        [this](bool) { bump(); });
    container.listen(this, callMinimisedProvider, [this](bool, bool) { bump(); });
    // The pairing-link controller lives from here on, so links are followed for the whole run.
    container.select(
        this, pairingLinkProvider, [](const PairingLinkArrivalPtr &a) { return a != nullptr; },
        [this](bool) { bump(); });
    if (desktop) {
        connect(container.read(pairingLinkProvider), &PairingLinkController::frontWanted, this,
                [this] {
                    // A link usually comes from a browser window: show the app above it.
                    unawaited(m_container->read(desktopWindowProvider)->bringToFront(),
                              ignoreTaskError);
                });
    }
    container.select(
        this, collaborationSummaryProvider,
        [](const CollaborationSummary &c) {
            // Masked by statusKnown as in inputs(): with the status unknown and chatEnabled true
            // the value is false, so a flag that flips meanwhile leaves the tuple equal.
            return std::make_tuple(c.statusKnown && c.chatEnabled, c.statusKnown && c.filesEnabled,
                                   c.statusKnown && c.noticePending);
        },
        [this](const auto &) { bump(); });
    container.select(
        this, collaborationSummaryProvider,
        [](const CollaborationSummary &c) { return c.linkUnavailable; }, [this](bool) { bump(); });

    m_router = std::make_unique<Router>(
        std::move(routes), std::move(initialLocation), [this](const RouteMatch &match) {
            return appRedirect(inputs(), match.path, m_router->visibleLocation(), m_returnLocation);
        });
    // The redirect callback uses m_router, which is empty until make_unique has returned, so
    // starting is a separate step after the assignment.
    m_router->start();
    // Screens and places below the app ask for locations through the requests.
    RouteRequests *requests = container.read(routeRequestsProvider).get();
    connect(requests, &RouteRequests::goRequested, this,
            [this](const QString &location) { m_router->go(location); });
    connect(requests, &RouteRequests::pushRequested, this,
            [this](const QString &location, const std::any &extra) {
                m_router->push(location, extra);
            });
    connect(requests, &RouteRequests::popRequested, this, [this] { m_router->pop(); });
    connect(m_router.get(), &Router::changed, requests,
            [this, requests] { requests->setCanPop(m_router->canPop()); });
    // Sets the first value by hand, since any change during start came before the connection
    // above.
    requests->setCanPop(m_router->canPop());
}

// m_router is declared last and so destroyed first, while the m_returnLocation its callback writes
// to still exists.
AppRouter::~AppRouter() = default;

RedirectInputs AppRouter::inputs() const
{
    RedirectInputs in;
    in.signIn = m_container->read(signInStatusProvider)->state().phase;
    in.showsCallScreen = m_container->read(phoneControllerProvider)->state().showsCallScreen();
    in.callMinimised = m_container->read(callMinimisedProvider)->state();
    in.pairingLinkPending = m_container->read(pairingLinkProvider)->state() != nullptr;
    // One copy, so the four flags below come from the same state.
    const CollaborationSummary c = m_container->read(collaborationSummaryProvider)->state();
    in.chatEnabled = c.statusKnown && c.chatEnabled;
    in.filesEnabled = c.statusKnown && c.filesEnabled;
    in.noticePending = c.statusKnown && c.noticePending;
    in.linkUnavailable = c.linkUnavailable;
    in.desktop = m_desktop;
    return in;
}

void AppRouter::bump()
{
    // Counted before the refresh, so code that runs during it already sees the new number.
    ++m_refreshCount;
    m_router->refresh();
}

RouteTable appRoutes(ProviderContainer &container, bool desktop)
{
    return desktop ? desktopRoutes(container) : mobileRoutes(container);
}

const Provider<std::shared_ptr<AppRouter>> appRouterProvider([](Ref &ref) {
    // The same flag picks the route table and the redirect rules, so the two cannot disagree.
    const bool desktop = ref.read(platformCapabilitiesProvider).isDesktop();
    auto router =
        std::make_shared<AppRouter>(ref.container(), desktop, appRoutes(ref.container(), desktop));
    return router;
});

} // namespace halvestra
