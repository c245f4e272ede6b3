/*
 * Keeps the tray icon's tooltip and menu in step with sign-in, phone and language, and carries out
 * the menu item the user picks. Changes flow one way: each watched source calls refresh, which
 * reads all three states afresh and sends the icon a complete update. Picks come back as string
 * keys through the icon's selected signal to choose. The asynchronous work is started without
 * waiting, and its errors are ignored, so a failure does not reach the user from here.
 */
#include "app/desktop/desktop_tray.h"

#include "app/desktop/desktop_window.h"
#include "app/desktop/native_tray_icon.h"
#include "features/account/availability.h"
#include "features/auth/auth_controller.h"
#include "features/desktop/desktop_tray_icon.h"
#include "features/desktop/desktop_tray_menu.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "l10n/locale_resolution.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>

#include <tuple>

namespace halvestra {

namespace {

// What of the phone the tray shows: a refresh runs only when it changes.
auto trayPhoneFacts(const PhoneState &phone)
{
    return std::make_tuple(phone.status, phone.error, phone.hasCallStatus());
}

// The route is requested only once the window has been raised; if raising throws, the request is
// not made. The parameters are taken by value because the coroutine can outlive its caller: the
// shared pointers keep the window and the requests alive, and the path is a copy of its own.
QCoro::Task<void> bringForwardThenGo(std::shared_ptr<DesktopWindow> window,
                                     std::shared_ptr<RouteRequests> requests, QString path)
{
    auto raising = window->bringToFront();
    co_await std::move(raising);
    requests->go(path);
}

// The tray does not wait for the answer: a new identity refreshes the menu, a refusal changes
// nothing.
QCoro::Task<void> setAvailabilityUnshown(std::shared_ptr<ApiClient> client, IdentityUpdater update,
                                         EmployeeAvailability availability)
{
    auto setting = setAvailabilityWith(std::move(client), std::move(update), availability);
    co_await std::move(setting);
}

} // namespace

// The container is kept by reference, so it has to outlive the tray.
DesktopTray::DesktopTray(ProviderContainer &container, std::shared_ptr<DesktopTrayIcon> icon)
    : m_container(container)
    , m_icon(std::move(icon))
{
    const bool isMac = container.read(platformCapabilitiesProvider).os == AppOs::macos;
    auto showing = m_icon->show(isMac);
    unawaited(std::move(showing), ignoreTaskError);
    container.watch(this, authControllerProvider, [this](const AuthState &) { refresh(); });
    // Unlike the other two sources, the phone is watched through trayPhoneFacts, so changes to its
    // other fields do not rebuild the menu.
    container.select(this, phoneControllerProvider, trayPhoneFacts,
                     [this](const auto &) { refresh(); });
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { refresh(); });
    // Fills in the tooltip and the menu once at the start, without waiting for a first change.
    refresh();
    connect(m_icon.get(), &DesktopTrayIcon::selected, this, &DesktopTray::choose);
}

DesktopTray::~DesktopTray() = default;

void DesktopTray::refresh()
{
    const LocaleState &locale = m_container.read(localeControllerProvider)->state();
    // The tray is not a widget and has no view to take its texts from, so they are worked out from
    // the language setting and the system's locale on each refresh.
    const AppLocalizations &l10n = localizationsOutsideViews(locale, systemPrimaryLocale());
    const PhoneState &phone = m_container.read(phoneControllerProvider)->state();
    const AuthState &auth = m_container.read(authControllerProvider)->state();
    auto updating = m_icon->update(l10n.trayTooltip(trayStatus(l10n, phone)),
                                   desktopTrayEntries(l10n, auth, phone));
    unawaited(std::move(updating), ignoreTaskError);
}

// The fixed keys are compared first, and anything else is tried as an availability key. A key that
// fits neither is ignored.
void DesktopTray::choose(const QString &key)
{
    if (key == u"open") {
        auto raising = m_container.read(desktopWindowProvider)->bringToFront();
        unawaited(std::move(raising), ignoreTaskError);
    } else if (key == u"dial") {
        openAt(Routes::dialer());
    } else if (key == u"settings") {
        openAt(Routes::account());
    } else if (key == u"quit") {
        auto quitting = m_container.read(desktopWindowProvider)->quit();
        unawaited(std::move(quitting), ignoreTaskError);
    } else if (const auto availability = parseTrayAvailabilityKey(key)) {
        // The answer may come after the controller is gone. The QPointer is null by then, and the
        // new identity is dropped.
        QPointer<AuthController> auth = m_container.read(authControllerProvider);
        IdentityUpdater update = [auth](std::shared_ptr<const MobileIdentity> identity) {
            if (auth)
                auth->updateIdentity(std::move(identity));
        };
        auto setting = setAvailabilityUnshown(m_container.read(authenticatedClientProvider),
                                              std::move(update), *availability);
        unawaited(std::move(setting), ignoreTaskError);
    }
}

void DesktopTray::openAt(const QString &path)
{
    auto opening = bringForwardThenGo(m_container.read(desktopWindowProvider),
                                      m_container.read(routeRequestsProvider), path);
    unawaited(std::move(opening), ignoreTaskError);
}

const Provider<std::shared_ptr<DesktopTray>> desktopTrayProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopTray> {
        // The provider hands out shared ownership, and the tray in turn shares ownership of its
        // icon, so the icon lives at least as long as the tray.
        return std::make_shared<DesktopTray>(ref.container(), ref.watch(desktopTrayIconProvider));
    },
    {false, "desktopTrayProvider"});

} // namespace halvestra
