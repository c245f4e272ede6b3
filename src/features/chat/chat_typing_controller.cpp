/*
 * Keeps the list of who is typing and limits the user's own announcements, both by means of
 * one-shot timers held in maps. An incoming frame is parsed, dropped if it is the user's own, and
 * otherwise stored as an entry with an expiry timer; the timer or the actor's message takes the
 * entry out again. Announcements go the other way, to the PBX, and are held back while a throttle
 * timer for the same key exists.
 */
#include "features/chat/chat_typing_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/chat_api.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/format_exception.h"
#include "runtime/json/record_json.h"

#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace halvestra {

using namespace recordjson;

namespace {

constexpr std::chrono::seconds announceInterval(4);

QString keyOf(const QStringList &parts)
{
    return parts.join(u'|');
}

} // namespace

TypingSignal TypingSignal::fromJson(const QJsonObject &json)
{
    TypingSignal signal;
    signal.conversationId = requiredString(json, "conversationId");
    signal.threadRootId = optionalString(json, "threadRootId");
    signal.actor = ActorRef::fromJson(requiredObject(json, "actor"));
    // A missing lifetime becomes 6000 ms; 200 is raised to 1000 and 60000 is cut to 15000, so no
    // sender can make an entry flicker or stay for long.
    signal.expiresInMs = std::clamp<qint64>(intOr(json, "expiresInMs", 6000), 1000, 15000);
    return signal;
}

ChatTypingController::ChatTypingController(ProviderContainer &container)
    : m_container(container)
{}

// Timers are cancelled with their maps.
ChatTypingController::~ChatTypingController() = default;

// The presence of a key in the throttle map is the whole check: a call at 0 s sends, one at 3 s is
// dropped, and one at 5 s sends again because the timer has erased the key. The conversation
// itself uses an empty thread part, so it and its threads are throttled separately.
void ChatTypingController::announce(const QString &conversationId,
                                    const std::optional<QString> &threadRootId)
{
    const QString key = keyOf({conversationId, threadRootId.value_or(QString())});
    if (m_throttle.contains(key))
        return;
    m_throttle.insert_or_assign(
        key, m_container.read(appClockProvider)->singleShot(announceInterval, [this, key] {
            m_throttle.erase(key);
        }));
    if (const auto client = m_container.read(collaborationClientProvider)) {
        // Typing is a hint: a failed announcement changes nothing.
        unawaited(ChatApi(client).typing(conversationId, threadRootId), ignoreTaskError);
    }
}

void ChatTypingController::cancelTimers()
{
    m_expiry.clear();
    m_throttle.clear();
}

void ChatTypingController::receivedFrame(const QString &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    // A frame with a missing or ill-typed required field throws FormatException and is dropped
    // like one that is not JSON.
    try {
        received(TypingSignal::fromJson(document.object()));
    } catch (const FormatException &) {
    }
}

void ChatTypingController::received(const TypingSignal &signal)
{
    // The user's own signals are recognised by the actor id in the collaboration status. Until a
    // status with an actor is known, nothing is filtered here.
    const auto &status = m_container.read(collaborationProvider)->state().status;
    if (status && status->actor && status->actor->id == signal.actor.id)
        return;
    const QString key =
        keyOf({signal.conversationId, signal.actor.id, signal.threadRootId.value_or(QString())});
    const auto sameEntry = [actorId = signal.actor.id,
                            root = signal.threadRootId](const TypingEntry &entry) {
        return entry.actor.id == actorId && entry.threadRootId == root;
    };
    // A repeated signal replaces the timer under the same key, so the entry's life starts again
    // from the latest signal.
    m_expiry.insert_or_assign(
        key, m_container.read(appClockProvider)
                 ->singleShot(std::chrono::milliseconds(signal.expiresInMs),
                              [this, key, conversationId = signal.conversationId, sameEntry] {
                                  m_expiry.erase(key);
                                  remove(conversationId, sameEntry);
                              }));
    TypingState next = state();
    QList<TypingEntry> &entries = next[signal.conversationId];
    // Removing before appending keeps one entry per actor and thread and moves it to the end: with
    // A, B listed, a new signal from A gives B, A.
    entries.removeIf(sameEntry);
    entries.append({signal.actor, signal.threadRootId});
    setState(next);
}

void ChatTypingController::stopped(const QString &conversationId, const QString &actorId)
{
    // The key ends in "|", so one actor id that begins another does not match it.
    const QString prefix = keyOf({conversationId, actorId, QString()});
    // The timers of all the actor's threads go together with the entries, so none is left to fire
    // for an entry that no longer exists.
    std::erase_if(m_expiry, [&](const auto &timer) { return timer.first.startsWith(prefix); });
    remove(conversationId, [&](const TypingEntry &entry) { return entry.actor.id == actorId; });
}

void ChatTypingController::remove(const QString &conversationId,
                                  const std::function<bool(const TypingEntry &)> &test)
{
    // Timer callbacks end up here too, and the state must not be touched once the controller is
    // disposed.
    if (!isAlive())
        return;
    const auto entries = state().constFind(conversationId);
    // With no matching entry the state is not set again, for example when a message arrives from
    // someone who was not typing.
    if (entries == state().constEnd() || std::none_of(entries->begin(), entries->end(), test))
        return;
    TypingState next = state();
    QList<TypingEntry> &left = next[conversationId];
    left.removeIf(test);
    // An empty list must not stay behind, since a key in the state means that someone types there.
    if (left.isEmpty())
        next.remove(conversationId);
    setState(next);
}

QList<ActorRef> typersOf(const TypingState &state, const QString &conversationId,
                         const std::optional<QString> &threadRootId, bool anyThread)
{
    QList<ActorRef> typers;
    for (const TypingEntry &entry : state.value(conversationId)) {
        // Without a thread id only entries of the conversation itself match, because an empty
        // optional equals only another empty one.
        if (!anyThread && entry.threadRootId != threadRootId)
            continue;
        // One actor can have entries in several threads: with anyThread, entries A, B, A give A,
        // B.
        const bool listed = std::any_of(typers.begin(), typers.end(), [&](const ActorRef &actor) {
            return actor.id == entry.actor.id;
        });
        if (!listed)
            typers.append(entry.actor);
    }
    return typers;
}

const ControllerProvider<ChatTypingController> chatTypingProvider([](Ref &ref) {
    // The value is not used; watching it is what makes a new controller for each session.
    ref.watch(collabSessionProvider);
    auto controller = std::make_unique<ChatTypingController>(ref.container());
    ref.endOnDispose(controller.get(), &ChatTypingController::cancelTimers);
    return controller;
});

} // namespace halvestra
