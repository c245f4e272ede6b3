/*
 * Ends the pairing at the PBX first and the local session second, so a refused or unanswered
 * logout returns before anything local is cleared.
 */
#include "features/account/this_device.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "platform/api/api_exception.h"

#include <QPointer>

namespace halvestra {

QCoro::Task<DisconnectOutcome> disconnectThisDevice(ProviderContainer &container)
{
    auto client = container.read(authenticatedClientProvider);
    if (!client)
        co_return DisconnectOutcome::notSignedIn;
    // Held weakly because the controller can be destroyed while the logout request is pending.
    QPointer<AuthController> auth = container.read(authControllerProvider);
    AccountApi api(std::move(client));
    auto leaving = api.logout();
    try {
        co_await std::move(leaving);
    } catch (const ApiException &) {
        co_return DisconnectOutcome::refused;
    }
    if (auth) {
        auto ending = auth->sessionRevokedByUser();
        co_await std::move(ending);
    }
    co_return DisconnectOutcome::disconnected;
}

} // namespace halvestra
