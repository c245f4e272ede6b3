/*
 * Maps the full sign-in state to a phase and a number, and keeps a controller in step with it. The
 * controller starts from the state read at construction, then maps what its watch delivers through
 * the same function.
 */
#include "features/auth/sign_in_status.h"

#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"

namespace halvestra {

SignInStatus signInStatusOf(const AuthState &state)
{
    switch (state.kind) {
    case AuthKind::loading:
        return {SignInPhase::loading, {}};
    case AuthKind::signedOut:
        return {SignInPhase::signedOut, {}};
    case AuthKind::offline:
        return {SignInPhase::offline, {}};
    case AuthKind::signedIn:
        // The identity may be null while signed in: the phase stays signedIn and the number is
        // empty.
        return {SignInPhase::signedIn, state.identity ? state.identity->primaryNumber : QString()};
    }
    // Reached only by a value outside the enumerators; the result then has the loading phase.
    return {};
}

SignInStatusController::SignInStatusController(ProviderContainer &container)
    : StateController<SignInStatus>(signInStatusOf(container.read(authControllerProvider)->state()))
{
    container.watch(this, authControllerProvider,
                    [this](const AuthState &state) { setState(signInStatusOf(state)); });
}

const ControllerProvider<SignInStatusController> signInStatusProvider([](Ref &ref) {
    return std::make_unique<SignInStatusController>(ref.container());
});

} // namespace halvestra
