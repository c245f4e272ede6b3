#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QString>

namespace halvestra {

struct AuthState;

// The sign-in phase the redirect cares about.
enum class SignInPhase { loading, offline, signedOut, signedIn };

// The sign-in state as the router and the shell need it.
struct SignInStatus
{
    SignInPhase phase = SignInPhase::loading;
    QString primaryNumber; // the signed-in identity's primary number, when known
    bool operator==(const SignInStatus &) const = default;
};

// The sign-in state machine's state as the redirects and the banner read it.
SignInStatus signInStatusOf(const AuthState &state);

// Follows the sign-in state machine (`authControllerProvider`) when made with a container; made
// without one it holds what its owner sets (tests of the redirect table and the banner).
class SignInStatusController : public StateController<SignInStatus>
{
    Q_OBJECT
public:
    SignInStatusController() = default;
    explicit SignInStatusController(ProviderContainer &container);
    void set(SignInStatus status) { setState(std::move(status)); }
};

extern const ControllerProvider<SignInStatusController> signInStatusProvider;

} // namespace halvestra
