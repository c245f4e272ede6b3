#include "app/app_inputs.h"

#include "core/async/unawaited.h"
#include "core/session/secure_session_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace halvestra {

namespace {

QString primaryNumberOf(const std::optional<QString> &identityJson)
{
    if (!identityJson)
        return {};
    const QJsonObject identity = QJsonDocument::fromJson(identityJson->toUtf8()).object();
    return identity.value(QStringLiteral("subscriber"))
        .toObject()
        .value(QStringLiteral("primaryNumber"))
        .toString();
}

} // namespace

SignInStatusController::SignInStatusController(ProviderContainer &container)
    : m_container(&container)
{
    QTimer::singleShot(0, this, [this] {
        unawaited(restore(), [self = QPointer(this)](std::exception_ptr) {
            // A restore that cannot finish must not leave the splash up for good.
            if (self && self->isAlive() && self->state().phase == SignInPhase::loading)
                self->setState({SignInPhase::offline, {}});
        });
    });
}

QCoro::Task<void> SignInStatusController::restore()
{
    AliveGuard guard = this->guard();
    auto store = m_container->read(secureSessionStoreProvider);
    const auto delay = m_container->read(secureStorageRetryDelayProvider);
    auto found = co_await readStoredSessionAtStartup(
        store, [guard] { return bool(guard); }, delay);
    if (!guard || state().phase != SignInPhase::loading)
        co_return;
    if (!found || !found->session) {
        setState({SignInPhase::signedOut, {}});
        co_return;
    }
    std::optional<QString> identity;
    try {
        identity = co_await store->readIdentity();
    } catch (const std::exception &) {
        // The number only decorates the ready line; the session itself is what counts.
    }
    if (!guard || state().phase != SignInPhase::loading)
        co_return;
    setState({SignInPhase::signedIn, primaryNumberOf(identity)});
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
