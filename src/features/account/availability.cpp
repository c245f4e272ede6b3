/*
 * Maps availability values to localized texts and sends a chosen value to the server.
 * setDesktopAvailability() gathers the client and an updater from the container, then delegates to
 * setAvailabilityWith(), which awaits the request and passes the returned identity to the updater.
 * The result tells whether the server accepted the change.
 */
#include "features/account/availability.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"

#include <QPointer>

namespace halvestra {

QString availabilityLabel(const AppLocalizations &l10n, EmployeeAvailability availability)
{
    switch (availability) {
    case EmployeeAvailability::available:
        return l10n.availabilityAvailable();
    case EmployeeAvailability::onBreak:
        return l10n.availabilityBreak();
    case EmployeeAvailability::offline:
        return l10n.availabilityOffline();
    }
    // Reached only for a value outside the enumerators; it gives an empty label.
    return {};
}

QString availabilityDetail(const AppLocalizations &l10n, EmployeeAvailability availability)
{
    switch (availability) {
    case EmployeeAvailability::available:
        return l10n.availabilityAvailableDetail();
    case EmployeeAvailability::onBreak:
        return l10n.availabilityBreakDetail();
    case EmployeeAvailability::offline:
        return l10n.availabilityOfflineDetail();
    }
    return {};
}

QCoro::Task<bool> setAvailabilityWith(std::shared_ptr<ApiClient> client, IdentityUpdater update,
                                      EmployeeAvailability availability)
{
    if (!client)
        co_return false;
    AccountApi api(std::move(client));
    std::shared_ptr<const MobileIdentity> identity;
    auto sending = api.setAvailability(availability);
    try {
        identity = co_await std::move(sending);
    } catch (const ApiException &) {
        co_return false;
    }
    // Runs only after success, so a refused change leaves the known identity untouched.
    update(std::move(identity));
    co_return true;
}

QCoro::Task<bool> setDesktopAvailability(ProviderContainer &container,
                                         EmployeeAvailability availability,
                                         std::function<void(bool)> busy)
{
    busy(true);
    // The container is read only before the first await, so the coroutine does not touch it after
    // resuming.
    auto client = container.read(authenticatedClientProvider);
    // The controller may be destroyed while the request runs. The identity is then dropped, yet
    // the result is still true.
    QPointer<AuthController> auth = container.read(authControllerProvider);
    IdentityUpdater update = [auth](std::shared_ptr<const MobileIdentity> identity) {
        if (auth)
            auth->updateIdentity(std::move(identity));
    };
    bool changed = false;
    auto setting = setAvailabilityWith(std::move(client), std::move(update), availability);
    try {
        changed = co_await std::move(setting);
    } catch (...) {
        // Clears the busy state before rethrowing, because the call below is skipped when an
        // exception leaves.
        busy(false);
        throw;
    }
    busy(false);
    co_return changed;
}

} // namespace halvestra
