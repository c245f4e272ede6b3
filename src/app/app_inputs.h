#pragma once

// What the root view, the router and the app shell read from subsystems that are not part of
// this library yet. Each provider here stands in with the value the app has before that
// subsystem exists, and is replaced by the subsystem's own provider when it lands.

#include "app/router/app_redirect.h"
#include "design/pbx_theme_controller.h"
#include "features/auth/auth_controller.h"
#include "features/phone/phone_status.h"
#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// A controller over a plain value that its owner sets directly.
template<typename S>
class ValueController : public StateController<S>
{
public:
    explicit ValueController(S initial = S{})
        : StateController<S>(std::move(initial))
    {}
    void set(S next) { this->setState(std::move(next)); }
};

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

// The phone as the router and the banners see it; none while there is no phone in the app.
struct PhoneSnapshot
{
    PhoneStatus status = PhoneStatus::idle;
    std::optional<PhoneError> error;
    bool answeringPushCall = false;
    bool showsCallScreen() const;
    bool operator==(const PhoneSnapshot &) const = default;
};
// Telephony drives this; `start` asks the phone to (re)connect.
class PhoneSnapshotController : public StateController<std::optional<PhoneSnapshot>>
{
    Q_OBJECT
public:
    explicit PhoneSnapshotController(std::optional<PhoneSnapshot> initial = std::nullopt)
        : StateController(std::move(initial))
    {}
    void set(std::optional<PhoneSnapshot> next) { setState(std::move(next)); }
    void start() { Q_EMIT startRequested(); }

Q_SIGNALS:
    void startRequested();
};
extern const ControllerProvider<PhoneSnapshotController> phoneSnapshotProvider;

using CallMinimisedController = ValueController<bool>;
extern const ControllerProvider<CallMinimisedController> callMinimisedProvider;

// What the router and the shell take from the collaboration state.
struct CollaborationSummary
{
    bool statusKnown = false;
    bool chatEnabled = false;
    bool filesEnabled = false;
    bool noticePending = false;
    bool ownActor = false; // the status names the user's own actor
    bool linkUnavailable = false;
    bool operator==(const CollaborationSummary &) const = default;
};
using CollaborationSummaryController = ValueController<CollaborationSummary>;
extern const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider;

// Badge counts of the tabs; zero until chat and voicemail exist.
struct UnreadCounts
{
    int chatMissedCalls = 0;
    int chatMessages = 0;
    int voicemail = 0;
    bool hasQueues = false;
    bool operator==(const UnreadCounts &) const = default;
};
using UnreadCountsController = ValueController<UnreadCounts>;
extern const ControllerProvider<UnreadCountsController> unreadCountsProvider;

// The theme mode of the desktop preferences.
using DesktopThemeModeController = ValueController<ThemeMode>;
extern const ControllerProvider<DesktopThemeModeController> desktopThemeModeProvider;

} // namespace halvestra
