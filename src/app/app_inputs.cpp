#include "app/app_inputs.h"

#include "core/async/unawaited.h"
#include "core/session/secure_session_store.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    // restore() handles its own failures; the handler given here captures nothing on purpose.
    QTimer::singleShot(0, this, [this] { unawaited(restore(), ignoreTaskError); });
}

QCoro::Task<void> SignInStatusController::restore()
{
    AliveGuard guard = this->guard();
    std::optional<StartupSession> found;
    std::optional<QString> identity;
    try {
        auto store = m_container->read(secureSessionStoreProvider);
        const auto delay = m_container->read(secureStorageRetryDelayProvider);
        const std::function<bool()> stillWanted = [guard] { return bool(guard); };
        // Temporaries inside a co_await expression are destroyed twice by this compiler, so
        // the task is made in a statement of its own.
        auto reading = readStoredSessionAtStartup(store, stillWanted, delay);
        found = co_await std::move(reading);
        if (guard && found && found->session) {
            try {
                auto readingIdentity = store->readIdentity();
                identity = co_await std::move(readingIdentity);
            } catch (const std::exception &) {
                // The number only decorates the ready line; the session itself is what counts.
            }
        }
    } catch (...) {
        // Storage that stays unavailable must not leave the splash up for good.
        if (guard && state().phase == SignInPhase::loading)
            setState({SignInPhase::offline, {}});
        co_return;
    }
    if (!guard || state().phase != SignInPhase::loading)
        co_return;
    if (!found || !found->session)
        setState({SignInPhase::signedOut, {}});
    else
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
