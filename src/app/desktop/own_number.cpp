/*
 * Reads the sign-in state afresh on each call; a signed-in state that carries no identity also
 * gives none.
 */
#include "app/desktop/own_number.h"

#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"

namespace halvestra {

std::optional<QString> ownNumber(ProviderContainer &container)
{
    const AuthState &auth = container.read(authControllerProvider)->state();
    if (auth.kind != AuthKind::signedIn || !auth.identity)
        return std::nullopt;
    return auth.identity->primaryNumber;
}

} // namespace halvestra
