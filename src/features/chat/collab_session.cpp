/*
 * Derives the value from the watched auth state; a token is given only when the kind is signedIn
 * and a session is present.
 */
#include "features/chat/collab_session.h"

#include "features/auth/auth_controller.h"

namespace halvestra {

const Provider<std::optional<QString>>
    collabSessionProvider([](Ref &ref) -> std::optional<QString> {
        const AuthState state = ref.watch(authControllerProvider);
        if (state.kind != AuthKind::signedIn || !state.session)
            return std::nullopt;
        return state.session->accessToken;
    });

} // namespace halvestra
