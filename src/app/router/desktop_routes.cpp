#include "app/desktop_shell/desktop_shell.h"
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

// The top-level pages the desktop keeps from the phone's table: the sign-in pages and the call
// detail the history screen opens until the desktop history has its own.
const QSet<QString> &keptPaths()
{
    static const QSet<QString> paths{"/splash",       "/offline",         "/connect",
                                     "/connect/scan", "/connect/confirm", "/connect/address",
                                     "/pair-link",    "/login",           "/history/call"};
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

// The one page of every shell path: empty and hidden, shown and removed without a transition.
// Each distinct location is a page of its own; what the user sees is the shell's layout.
GoRoute pane(const QString &path)
{
    GoRoute route;
    route.path = path;
    route.noTransition = true;
    route.build = [](const RouteMatch &, QWidget *parent) -> QWidget * {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("shell-pane"));
        page->setFixedSize(0, 0);
        return page;
    };
    route.pageKey = [](const RouteMatch &match) { return match.location; };
    return route;
}

ShellRoute shellRoute(ProviderContainer &container)
{
    ShellRoute shell;
    shell.build = [&container](QWidget *parent) -> ShellView * {
        return new DesktopShell(container, parent);
    };
    for (const char *path :
         {"/chat", "/chat/new-group", "/chat/search", "/chat/c/:id", "/chat/c/:id/details",
          "/chat/c/:id/thread/:rootId", "/files", "/files/space/:spaceId",
          "/files/space/:spaceId/trash", "/history", "/contacts", "/conferences", "/voicemail",
          "/queues", "/dialer", "/account", "/call", "/call/transfer", "/call/add"})
        shell.routes.push_back(pane(QString::fromLatin1(path)));
    return shell;
}

} // namespace

RouteTable desktopRoutes(ProviderContainer &container)
{
    RouteTable table;
    for (RouteEntry &entry : mobileRoutes(container)) {
        auto *route = std::get_if<GoRoute>(&entry);
        if (!route || !keptPaths().contains(route->path))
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
        table.push_back(std::move(*route));
    }
    table.push_back(shellRoute(container));
    return table;
}

} // namespace halvestra
