/*
 * Reduces the whole sign-in state to its access token: loading, offline and signed-out states give
 * none, and so does a signed-in state without a session record.
 */
#include "features/auth/collab_session.h"

#include "features/auth/auth_controller.h"
#include "platform/session/stored_session.h"

namespace halvestra {

const Provider<std::optional<QString>> collabSessionProvider(
    [](Ref &ref) -> std::optional<QString> {
        const AuthState state = ref.watch(authControllerProvider);
        if (state.kind != AuthKind::signedIn || !state.session)
            return std::nullopt;
        return state.session->accessToken;
    },
    {false, "collabSessionProvider"});

} // namespace halvestra
