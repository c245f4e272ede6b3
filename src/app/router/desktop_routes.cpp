#include "app/desktop_shell/desktop_shell.h"
#include "app/router/app_router.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "app/screens/connect/desktop_login_screen.h"
#include "platform/link/pbx_link.h"
#include "runtime/navigation/routes.h"

#include <QSet>

namespace halvestra {

namespace {

// The pages the desktop shows full-window inside the sign-in frame.
const QSet<QString> &framedPaths()
{
    static const QSet<QString> paths{Routes::connect(), Routes::connectConfirm(),
                                     Routes::connectAddress(), Routes::pairLink(), Routes::login()};
    return paths;
}

// The top-level pages the desktop keeps from the phone's table: the sign-in pages and the call
// detail the history screen opens until the desktop history has its own.
const QSet<QString> &keptPaths()
{
    static const QSet<QString> paths{
        Routes::splash(),      Routes::offline(),        Routes::connect(),
        Routes::connectScan(), Routes::connectConfirm(), Routes::connectAddress(),
        Routes::pairLink(),    Routes::login(),          Routes::historyCall()};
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
    for (const QString &path :
         {Routes::chat(), Routes::newGroup(), Routes::chatSearch(), Routes::Pattern::conversation(),
          Routes::Pattern::conversationDetails(), Routes::Pattern::thread(), Routes::files(),
          Routes::Pattern::folder(), Routes::Pattern::trash(), Routes::history(),
          Routes::contacts(), Routes::conferences(), Routes::voicemail(), Routes::queues(),
          Routes::dialer(), Routes::account(), Routes::call(), Routes::callTransfer(),
          Routes::callAdd()})
        shell.routes.push_back(pane(path));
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
        if (route->path == Routes::connect()) {
            route->build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
                return new DesktopFirstRunScreen(container, parent);
            };
        } else if (route->path == Routes::login()) {
            route->build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
                return new DesktopLoginScreen(container, std::any_cast<PbxLink>(match.extra),
                                              parent);
            };
        } else if (route->path == Routes::connectScan()) {
            // There is no code scanning on the desktop.
            route->redirect = [](const RouteMatch &) -> std::optional<QString> {
                return Routes::connect();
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
