#include "app/app_inputs.h"

#include "features/account/account_models.h"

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
        return {SignInPhase::signedIn, state.identity ? state.identity->primaryNumber : QString()};
    }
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

bool PhoneSnapshot::showsCallScreen() const
{
    switch (status) {
    case PhoneStatus::incoming:
    case PhoneStatus::answering:
    case PhoneStatus::calling:
    case PhoneStatus::inCall:
        return true;
    default:
        return answeringPushCall;
    }
}

const ControllerProvider<PhoneSnapshotController> phoneSnapshotProvider([](Ref &) {
    return std::make_unique<PhoneSnapshotController>(std::nullopt);
});
const ControllerProvider<CallMinimisedController> callMinimisedProvider([](Ref &) {
    return std::make_unique<CallMinimisedController>(false);
});
const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider([](Ref &) {
    return std::make_unique<CollaborationSummaryController>();
});
const ControllerProvider<UnreadCountsController> unreadCountsProvider([](Ref &) {
    return std::make_unique<UnreadCountsController>();
});
const ControllerProvider<DesktopThemeModeController> desktopThemeModeProvider([](Ref &) {
    return std::make_unique<DesktopThemeModeController>(ThemeMode::system);
});

} // namespace halvestra
