/*
 * Builds the phone's route table: top-level pages for sign-in and calls, and one shell route with
 * the tabs and the pages shown above it. Small helpers return routes by value, and needsExtra and
 * aboveShell wrap a finished route to change single fields. The build callbacks run later, when a
 * page is wanted, and those that use the container hold it by reference, so it must outlive the
 * table. desktopRoutes picks its kept pages from this table by path, so changes to them reach the
 * desktop too.
 */
#include "app/pages/placeholder_page.h"
#include "app/pages/splash_screen.h"
#include "app/router/app_router.h"
#include "app/screens/account/account_screen.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/call/transfer_screen.h"
#include "app/screens/chat/conversation_details_screen.h"
#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/new_group_screen.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/conferences/conferences_screen.h"
#include "app/screens/connect/address_screen.h"
#include "app/screens/connect/confirm_pairing_screen.h"
#include "app/screens/connect/connect_screen.h"
#include "app/screens/connect/login_screen.h"
#include "app/screens/connect/offline_screen.h"
#include "app/screens/connect/pairing_link_screen.h"
#include "app/screens/connect/scan_screen.h"
#include "app/screens/contacts/contacts_screen.h"
#include "app/screens/files/files_root_screen.h"
#include "app/screens/files/folder_screen.h"
#include "app/screens/files/trash_screen.h"
#include "app/screens/history/call_detail_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/queues/queues_screen.h"
#include "app/screens/voicemail/voicemail_screen.h"
#include "app/shell/app_shell.h"
#include "platform/link/pbx_link.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QPointer>

namespace halvestra {

namespace {

// A route whose screen arrives with its own feature; until then a placeholder names it.
GoRoute placeholder(const QString &path, const QString &screen)
{
    GoRoute route;
    route.path = path;
    // Copies the name into the callback, which outlives this call; the location comes from the
    // match at the time the page is built.
    route.build = [screen](const RouteMatch &match, QWidget *parent) -> QWidget * {
        return new PlaceholderPage(screen, match.location, parent);
    };
    return route;
}

GoRoute tab(const QString &path, const QString &screen)
{
    GoRoute route = placeholder(path, screen);
    route.noTransition = true;
    return route;
}

GoRoute aboveShell(GoRoute route, std::function<QString(const RouteMatch &)> key = {})
{
    route.aboveShell = true;
    // Overwrites the route's pageKey even when key is left out, so a key set earlier by a page
    // function would be lost; pass it here.
    route.pageKey = std::move(key);
    return route;
}

// A page that cannot be built without the object passed along with the navigation: going there
// without one (or with something else) leads back to the start of the connect flow instead of
// failing.
template<typename Extra>
GoRoute needsExtra(GoRoute route)
{
    // Replaces any redirect the route already has. The build callback is left alone, so
    // desktopRoutes can swap the login screen and still keep this guard for its own cast.
    route.redirect = [](const RouteMatch &match) -> std::optional<QString> {
        // The pointer form gives null on an empty value or another type instead of throwing. The
        // type must be exact: an int passed where a PbxLink is expected counts as missing.
        if (!std::any_cast<Extra>(&match.extra))
            return Routes::connect();
        return std::nullopt;
    };
    return route;
}

// A tab page made from the container alone.
template<typename Screen>
GoRoute screenTab(ProviderContainer &container, const QString &path)
{
    GoRoute route;
    route.path = path;
    // The one difference from page(), which leaves noTransition at its default.
    route.noTransition = true;
    route.build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
        return new Screen(container, parent);
    };
    return route;
}

// The transfer screen as a page; closing it goes back to where it was pushed from.
GoRoute transferPage(ProviderContainer &container, const QString &path, ConsultationPurpose purpose)
{
    GoRoute route;
    route.path = path;
    route.build = [&container, purpose](const RouteMatch &, QWidget *parent) -> QWidget * {
        // A QPointer turns null when the container is destroyed, so a late close does nothing; the
        // plain reference of the build callback would dangle.
        const auto close = [at = QPointer<ProviderContainer>(&container)] {
            if (!at)
                return;
            at->read(routeRequestsProvider)->popOr(Routes::call());
        };
        return new TransferScreen(container, purpose, false, close, parent);
    };
    return route;
}

// A page made from the container alone.
template<typename Page>
GoRoute page(ProviderContainer &container, const QString &path)
{
    GoRoute route;
    route.path = path;
    route.build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
        return new Page(container, parent);
    };
    return route;
}

// A page made from the container and the object passed along with the navigation.
template<typename Page, typename Extra>
GoRoute pageOfExtra(ProviderContainer &container, const QString &path)
{
    GoRoute route;
    route.path = path;
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        // The value form of any_cast throws std::bad_any_cast on a missing or different type, so a
        // route made here belongs inside needsExtra with the same Extra, as the login route is.
        return new Page(container, std::any_cast<Extra>(match.extra), parent);
    };
    return route;
}

GoRoute confirmPairing(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::connectConfirm();
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        return new ConfirmPairingScreen(container, std::any_cast<PairingPayload>(match.extra),
                                        nullptr, parent);
    };
    // Must name the type the build callback casts to; with another one the guard would let through
    // a value on which the cast throws.
    return needsExtra<PairingPayload>(std::move(route));
}

// The detail of a call, opened from the history with the call it shows.
GoRoute callDetail(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::historyCall();
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        // Throws without a CallDetailRequest, so the redirect below has to turn such a navigation
        // away first.
        const auto request = std::any_cast<CallDetailRequest>(match.extra);
        return new CallDetailScreen(container, request.call, request.earlier, parent);
    };
    // Without its call there is nothing to show: back to the history.
    route.redirect = [](const RouteMatch &match) -> std::optional<QString> {
        // needsExtra would lead to the connect flow; this page is opened from the history, so it
        // has its own check.
        if (!std::any_cast<CallDetailRequest>(&match.extra))
            return Routes::history();
        return std::nullopt;
    };
    return route;
}

// A conversation's page, keyed by its id so that another conversation starts fresh.
GoRoute newGroupPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::newGroup();
    route.build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
        return new NewGroupScreen(container, parent);
    };
    return route;
}

GoRoute detailsPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::Pattern::conversationDetails();
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        return new ConversationDetailsScreen(container, match.param(QStringLiteral("id")), parent);
    };
    return route;
}

GoRoute conversationPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::Pattern::conversation();
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        auto *screen = new ConversationScreen(container, match.param(QStringLiteral("id")), parent);
        // The page key in mobileRoutes is the id alone, so two locations of one conversation share
        // a key; the screen gets its location apart from the id.
        screen->setLocation(match.location);
        return screen;
    };
    return route;
}

// A thread's page, keyed by the id it was opened with.
GoRoute threadPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::Pattern::thread();
    route.build = [&container](const RouteMatch &match, QWidget *parent) -> QWidget * {
        return new ThreadScreen(container, match.param(QStringLiteral("id")),
                                match.param(QStringLiteral("rootId")), parent);
    };
    return route;
}

GoRoute pairingLink(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::pairLink();
    route.build = [&container](const RouteMatch &, QWidget *parent) -> QWidget * {
        // No link is passed in: the pending one is the state of pairingLinkProvider, and
        // appRedirect leads here while it is set, except during loading or a call screen.
        return new PairingLinkScreen(container, parent);
    };
    return route;
}

// A folder of a space: the folder from the query, the depth the user tapped to it from the
// navigation's extra value (0 without one).
GoRoute folderPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::Pattern::folder();
    route.build = [&container](const RouteMatch &m, QWidget *parent) -> QWidget * {
        const QString folder = QStringLiteral("folder");
        // Null when the extra value is missing or not an int, and the depth is then 0; unlike the
        // login page, a folder can open without one.
        const int *depth = std::any_cast<int>(&m.extra);
        // Keeps "no folder" apart from an empty one: folder=3 gives "3", folder= gives an empty
        // text, and no folder item gives nullopt.
        return new FolderScreen(container, m.param(QStringLiteral("spaceId")),
                                m.hasQueryValue(folder) ? std::optional(m.queryValue(folder))
                                                        : std::nullopt,
                                depth ? *depth : 0, parent);
    };
    return route;
}

GoRoute trashPage(ProviderContainer &container)
{
    GoRoute route;
    route.path = Routes::Pattern::trash();
    route.build = [&container](const RouteMatch &m, QWidget *parent) -> QWidget * {
        return new TrashScreen(container, m.param(QStringLiteral("spaceId")), parent);
    };
    return route;
}

} // namespace

RouteTable mobileRoutes(ProviderContainer &container)
{
    // AppRouter starts here by default, and appRedirect holds the user here while the sign-in
    // phase is loading.
    GoRoute splash;
    splash.path = Routes::splash();
    splash.build = [](const RouteMatch &, QWidget *parent) -> QWidget * {
        return new SplashScreen(parent);
    };

    ShellRoute shell;
    shell.build = [&container](QWidget *parent) -> ShellView * {
        return new AppShell(container, parent);
    };
    // Conversations are keyed by id, threads by rootId and folders by location, since two folders
    // of one space differ only in the query. The other pages above the shell get an empty key
    // function.
    shell.routes = {
        tab(Routes::chat(), QStringLiteral("ChatListScreen")),
        aboveShell(newGroupPage(container)),
        aboveShell(conversationPage(container),
                   [](const RouteMatch &m) { return m.param(QStringLiteral("id")); }),
        aboveShell(detailsPage(container)),
        aboveShell(threadPage(container),
                   [](const RouteMatch &m) { return m.param(QStringLiteral("rootId")); }),
        screenTab<FilesRootScreen>(container, Routes::files()),
        aboveShell(folderPage(container), [](const RouteMatch &m) { return m.location; }),
        aboveShell(trashPage(container)),
        screenTab<HistoryScreen>(container, Routes::history()),
        screenTab<VoicemailScreen>(container, Routes::voicemail()),
        screenTab<QueuesScreen>(container, Routes::queues()),
        screenTab<ContactsScreen>(container, Routes::contacts()),
        screenTab<ConferencesScreen>(container, Routes::conferences()),
        screenTab<DialerScreen>(container, Routes::dialer()),
        screenTab<AccountScreen>(container, Routes::account()),
    };

    // appRedirect can answer with splash, offline, connect, the pairing link, call, history, chat
    // or files, so each of these needs a route here or in the shell. The call pages stand outside
    // the shell, whereas desktopRoutes puts their paths inside its own.
    return {
        splash,
        page<OfflineScreen>(container, Routes::offline()),
        page<ConnectScreen>(container, Routes::connect()),
        page<ScanScreen>(container, Routes::connectScan()),
        confirmPairing(container),
        page<AddressScreen>(container, Routes::connectAddress()),
        pairingLink(container),
        needsExtra<PbxLink>(pageOfExtra<LoginScreen, PbxLink>(container, Routes::login())),
        callDetail(container),
        page<CallScreen>(container, Routes::call()),
        transferPage(container, Routes::callTransfer(), ConsultationPurpose::transfer),
        transferPage(container, Routes::callAdd(), ConsultationPurpose::conference),
        shell,
    };
}

} // namespace halvestra
