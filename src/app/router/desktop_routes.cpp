#include "app/router/app_router.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "app/screens/connect/desktop_login_screen.h"
#include "platform/link/pbx_link.h"

#include <QSet>

namespace halvestra {

namespace {

// The pages the desktop shows full-window inside the sign-in frame.
const QSet<QString> &framedPaths()
{
    static const QSet<QString> paths{"/connect", "/connect/confirm", "/connect/address",
                                     "/pair-link", "/login"};
    return paths;
}

GoRoute framed(ProviderContainer &container, GoRoute route)
{
    route.build = [&container, inner = route.build](const RouteMatch &match,
                                                    QWidget *parent) -> QWidget * {
        return new DesktopAuthFrame(
            container, [&](QWidget *frame) { return inner(match, frame); }, parent);
    };
    return route;
}

} // namespace

RouteTable desktopRoutes(ProviderContainer &container)
{
    // The sign-in half is the desktop's own; the signed-in half stays the phone's shell until
    // the desktop shell arrives.
    RouteTable table = mobileRoutes(container);
    for (RouteEntry &entry : table) {
        auto *route = std::get_if<GoRoute>(&entry);
        if (!route)
            continue;
        if (route->path == u"/connect") {
            route->build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
                return new DesktopFirstRunScreen(container, parent);
            };
        } else if (route->path == u"/login") {
            route->build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
                return new DesktopLoginScreen(container, std::any_cast<PbxLink>(match.extra),
                                              parent);
            };
        } else if (route->path == u"/connect/scan") {
            // There is no code scanning on the desktop.
            route->redirect = [](const RouteMatch &) -> std::optional<QString> {
                return QStringLiteral("/connect");
            };
        }
        if (framedPaths().contains(route->path))
            *route = framed(container, std::move(*route));
    }
    return table;
}

} // namespace halvestra
