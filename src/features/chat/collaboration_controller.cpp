/*
 * Holds the collaboration status and the accepted notice version, and keeps both in the local
 * cache. Each session change resets the state and sets up the triggers anew: coming to the
 * foreground restores from the cache and then fetches, while network changes and a 60 s poll only
 * fetch. Every trigger is ignored in the background. Since the cache and the PBX answer at their
 * own pace, each coroutine takes a guard before waiting and tests it before it touches the state.
 */
#include "features/chat/collaboration_controller.h"

#include "features/auth/auth_controller.h"
#include "features/auth/collab_session.h"
#include "features/chat/chat_api.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "platform/api/api_exception.h"
#include "platform/foreground/app_foreground.h"
#include "platform/network/network_watch.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/json/ordered_json.h"

#include <QJsonDocument>

#include <algorithm>

namespace halvestra {

namespace {

const QString statusKey = QStringLiteral("collaboration.status");
const QString noticeVersionKey = QStringLiteral("collaboration.noticeVersion");

} // namespace

CollaborationController::CollaborationController(ProviderContainer &container)
    : m_container(container)
{
    // The current session is handled directly; later ones arrive through the watch.
    rebuild(m_container.read(collabSessionProvider));
    m_container.watch(this, collabSessionProvider,
                      [this](const std::optional<QString> &session) { rebuild(session); });
}

CollaborationController::~CollaborationController() = default;

bool CollaborationController::inForeground() const
{
    return m_container.read(appForegroundProvider)->state();
}

void CollaborationController::rebuild(const std::optional<QString> &session)
{
    nextRequest();
    m_poll.cancel();
    // Without this, the connections of the previous session would remain, and after a second
    // sign-in one network change would start two fetches.
    for (const auto &trigger : std::as_const(m_triggers))
        disconnect(trigger);
    m_triggers.clear();
    setState({});
    if (!session)
        return;
    m_triggers.append(connect(m_container.read(appForegroundProvider), &AppForeground::stateChanged,
                              this, [this] {
                                  // The signal comes for both directions; only the move to the
                                  // foreground wakes the controller.
                                  if (inForeground())
                                      unawaited(wake(), ignoreTaskError);
                              }));
    const auto refreshInForeground = [this] {
        if (inForeground())
            unawaited(refresh(), ignoreTaskError);
    };
    m_triggers.append(connect(m_container.read(networkWatchProvider).get(), &NetworkWatch::changes,
                              this, refreshInForeground));
    m_poll =
        m_container.read(appClockProvider)->periodic(std::chrono::seconds(60), refreshInForeground);
    if (inForeground()) {
        // An app already in front gets no foreground signal, so the first wake is started here. It
        // is queued, so it runs from the event loop after the constructor has returned, and Qt
        // drops it if the controller is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { unawaited(wake(), ignoreTaskError); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> CollaborationController::wake()
{
    const AliveGuard g = guard();
    auto restoring = restore();
    co_await std::move(restoring);
    if (!g)
        co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> CollaborationController::restore()
{
    // Once per run of the controller, not per session.
    if (m_restored)
        co_return;
    // Set before the first wait, so a second wake during the read does not read again. That wake
    // goes straight to its fetch, which can therefore finish before this restore does.
    m_restored = true;
    const AliveGuard g = guard();
    // Locals live at function scope: the coroutine keeps nothing of an inner block across a wait.
    std::shared_ptr<CollabStore> store;
    std::optional<QString> cached;
    std::optional<QString> version;
    try {
        store = m_container.read(collabStoreProvider);
    } catch (...) {
        co_return; // no cache on this machine: nothing to restore
    }
    // Both reads are started before the first is awaited; a failure of either one leaves the state
    // alone.
    auto readingStatus = store->read(statusKey);
    auto readingVersion = store->read(noticeVersionKey);
    try {
        cached = co_await std::move(readingStatus);
        version = co_await std::move(readingVersion);
    } catch (...) {
        co_return; // an unreadable cache leaves the state as it was
    }
    if (!g)
        co_return;
    // The cache may answer after a fetch or an acceptance came in: what is known by then is
    // newer than what was stored, so the stored values only fill what is not known yet.
    CollaborationState restored = state();
    // Text that is not a JSON object is handed on as an empty object for fromJson to judge. If
    // that throws, the stored notice version is not taken over either.
    try {
        if (cached && !restored.status)
            restored.status =
                CollaborationStatus::fromJson(QJsonDocument::fromJson(cached->toUtf8()).object());
    } catch (...) {
        co_return;
    }
    // Tells a stored number from unreadable text: "7" gives 7, while text that is no number counts
    // as 0.
    bool number = false;
    const qint64 accepted = version ? version->toLongLong(&number) : 0;
    // The version can only rise here: with 5 accepted in the meantime and 3 stored, 5 stays.
    restored.acceptedNoticeVersion =
        std::max(restored.acceptedNoticeVersion, number ? accepted : 0);
    setState(restored);
}

QCoro::Task<void> CollaborationController::refresh()
{
    const auto client = m_container.read(authenticatedClientProvider);
    if (!client)
        co_return;
    const AliveGuard g = guard();
    const ChatApi api(client);
    CollaborationStatus status;
    auto fetching = api.status();
    try {
        status = co_await std::move(fetching);
    } catch (const ApiException &error) {
        // A 404 clears the status but keeps the accepted version. Any other API error leaves the
        // last known status in place, so a brief outage does not take it away.
        if (g && error.statusCode() == 404)
            setState(CollaborationState{std::nullopt, state().acceptedNoticeVersion});
        co_return;
    }
    if (!g)
        co_return;
    // The accepted version is read after the wait, so a notice accepted during the fetch is not
    // overwritten.
    setState(CollaborationState{status, state().acceptedNoticeVersion});
    remember(status);
}

void CollaborationController::remember(const CollaborationStatus &status)
{
    const auto store = m_container.read(collabStoreProvider);
    unawaited(store->write(statusKey, QString::fromUtf8(status.toJson().toJson())),
              ignoreTaskError);
}

// Accepts the version of the notice in the current status, so without a status there is nothing to
// accept. The state changes at once, and the write to the cache runs on unawaited with its errors
// ignored.
void CollaborationController::acceptNotice()
{
    if (!state().status)
        return;
    const qint64 version = state().status->notice.version;
    setState({state().status, version});
    const auto store = m_container.read(collabStoreProvider);
    unawaited(store->write(noticeVersionKey, QString::number(version)), ignoreTaskError);
}

const ControllerProvider<CollaborationController> collaborationProvider([](Ref &ref) {
    return std::make_unique<CollaborationController>(ref.container());
});

} // namespace halvestra
