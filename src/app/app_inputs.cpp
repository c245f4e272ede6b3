#include "app/app_inputs.h"

#include "features/account/account_models.h"
#include "platform/api/api_exception.h"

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

bool PhoneSnapshot::canDial() const
{
    return status == PhoneStatus::ready || status == PhoneStatus::connecting;
}

const ControllerProvider<PhoneSnapshotController> phoneSnapshotProvider([](Ref &) {
    return std::make_unique<PhoneSnapshotController>(std::nullopt);
});

PhoneCalls::~PhoneCalls() = default;

void PhoneCalls::call(const QString &, const QString &) {}

const Provider<std::shared_ptr<PhoneCalls>> phoneCallsProvider([](Ref &) {
    return std::make_shared<PhoneCalls>();
});

const ControllerProvider<ChatPeopleController> chatPeopleProvider([](Ref &) {
    return std::make_unique<ChatPeopleController>(QList<ChatPerson>{});
});

const Provider<OpenDirectChat> openDirectChatProvider([](Ref &) -> OpenDirectChat {
    return [](QString) -> QCoro::Task<QString> {
        throw ApiException::unavailable();
        co_return QString();
    };
});
const ControllerProvider<CallMinimisedController> callMinimisedProvider([](Ref &) {
    return std::make_unique<CallMinimisedController>(false);
});
const ControllerProvider<PairingLinkPendingController> pairingLinkPendingProvider([](Ref &) {
    return std::make_unique<PairingLinkPendingController>(false);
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
