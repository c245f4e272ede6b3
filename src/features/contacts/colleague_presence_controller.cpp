/*
 * Keeps one presence state current from two inputs. Timer ticks, returns to the foreground and the
 * first start all lead to load(), which replaces the state with a whole snapshot when the server
 * has a new one. Stream events go to receivedFrame(), which applies them only when they follow
 * directly on the held version and otherwise asks for a poll. The m_loading flag keeps two polls
 * from overlapping.
 */
#include "features/contacts/colleague_presence_controller.h"

#include "features/auth/auth_controller.h"
#include "features/auth/collab_session.h"
#include "platform/api/api_client.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/json/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace halvestra {

namespace {

// The changes of one event, or none when one of them carries a presence of the wrong type.
std::optional<QList<PresenceChange>> changesOf(const QJsonArray &changes)
{
    QList<PresenceChange> pairs;
    for (const QJsonValue &element : changes) {
        const QJsonObject change = element.toObject();
        const QJsonValue id = change.value(QStringLiteral("subscriberId"));
        // An entry that is no object or has no string id is skipped, while a mistyped presence
        // below rejects the whole list.
        if (!element.isObject() || !id.isString())
            continue;
        const QJsonValue presence = change.value(QStringLiteral("presence"));
        if (!presence.isUndefined() && !presence.isNull() && !presence.isString())
            return std::nullopt;
        // A missing or null presence reaches the parser as an empty string.
        pairs.append({id.toString(), parseTeamPresence(presence.toString())});
    }
    return pairs;
}

} // namespace

ColleaguePresenceController::ColleaguePresenceController(ProviderContainer &container)
    : m_container(container)
{}

void ColleaguePresenceController::startPolling(Ref &ref)
{
    QPointer<ColleaguePresenceController> self = this;
    m_timer = ref.read(appClockProvider)->periodic(pollInterval, [self] {
        if (self)
            self->loadInBackground();
    });
    ref.endOnDispose(self.data(), &ColleaguePresenceController::stopPolling);
    ref.listen(appForegroundProvider, [self](bool wasInFront, bool inFront) {
        if (self && !wasInFront && inFront)
            self->loadInBackground();
    });
    // The first poll waits for the event loop, so it runs after the provider's factory has
    // returned; this as context drops it if the controller is destroyed before that.
    QTimer::singleShot(0, this, [this] { loadInBackground(); });
}

void ColleaguePresenceController::loadInBackground()
{
    // A malformed snapshot keeps the last state; the next poll tries again.
    unawaited(load(), ignoreTaskError);
}

QCoro::Task<void> ColleaguePresenceController::load()
{
    if (!isAlive())
        co_return;
    // The local shared pointer keeps the client alive while the request is suspended.
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    if (!client || m_loading || !m_container.read(appForegroundProvider)->state())
        co_return;
    // Set before the first suspension, so a tick or event that comes during the request returns at
    // the check above.
    m_loading = true;
    const QPointer<ColleaguePresenceController> self = this;
    std::optional<ApiChanged<QJsonObject>> changed;
    std::exception_ptr unexpected;
    try {
        changed = co_await client->getIfChanged(state().etag, &requireJsonObject);
    } catch (const ApiException &) {
        // No connection or an HTTP error: the last good state stays until the next tick.
    } catch (...) {
        // Stored instead of thrown on, so that the flag is reset first; a direct caller of load()
        // still gets the exception.
        unexpected = std::current_exception();
    }
    // The controller may have been destroyed during the await, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    // Cleared whatever happened, or no poll would ever run again.
    m_loading = false;
    if (unexpected)
        std::rethrow_exception(unexpected);
    if (!changed || !isAlive())
        co_return;
    // If fromJson throws, the old state stays, and the flag is already down for the next poll.
    setState(ColleaguePresenceState::fromJson(changed->value, changed->etag));
}

void ColleaguePresenceController::receivedFrame(const QString &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject event = document.object();
    const QJsonValue version = event.value(QStringLiteral("version"));
    // A repeated event is dropped here. Before the first snapshot the held version is empty and
    // equals no string, so the event goes on and ends in a poll.
    if (!version.isString() || version.toString() == state().version)
        return;
    if (event.value(QStringLiteral("refresh")).toBool()) {
        loadInBackground();
        return;
    }
    const QJsonValue changes = event.value(QStringLiteral("changes"));
    const QJsonValue previous = event.value(QStringLiteral("previousVersion"));
    // With "5" held, an event from "5" to "6" is applied; one from "6" to "7" shows that a step
    // was missed, and a poll fetches the whole state.
    if (changes.isArray() && state().version && previous.isString() &&
        previous.toString() == *state().version) {
        // A change of the wrong type fails the whole event: nothing of it is applied.
        if (const auto pairs = changesOf(changes.toArray()))
            setState(state().apply(version.toString(), *pairs));
        // After a failed event the held version has not moved, so an event that builds on the
        // failed one no longer fits and causes a poll.
        return;
    }
    loadInBackground();
}

const ControllerProvider<ColleaguePresenceController> colleaguePresenceProvider(
    [](Ref &ref) {
        auto controller = std::make_unique<ColleaguePresenceController>(ref.container());
        // Without a session the controller still exists, but with its empty state and no timer.
        if (ref.watch(collabSessionProvider))
            controller->startPolling(ref);
        return controller;
    },
    {true, "colleaguePresenceProvider"});

} // namespace halvestra
