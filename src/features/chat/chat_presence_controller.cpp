/*
 * Keeps the list of chat people, with live presence laid over what the server reported. The list
 * is fetched once at the start and then every minute, while presence changes arrive in between.
 * The fetched list is kept apart without the overlay, so each change is applied to the server's
 * data and not to an earlier overlay.
 */
#include "features/chat/chat_presence_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/chat_api.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/contacts/colleague_presence_controller.h"
#include "platform/api/api_exception.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPointer>

namespace halvestra {

ChatPeople overlayPresence(const ChatPeople &base, const QHash<QString, TeamPresence> &byNumber)
{
    if (byNumber.isEmpty())
        return base;
    ChatPeople overlaid = base;
    for (Person &person : overlaid) {
        // The label wins over the subscriber number: with label 12 and subscriber number 3012, the
        // lookup uses 12. Someone without a live entry keeps the fetched presence.
        const QString number =
            person.numberLabel.value_or(person.subscriberNumber.value_or(QString()));
        if (const auto live = byNumber.constFind(number); live != byNumber.constEnd())
            person.presence = *live;
    }
    return overlaid;
}

ChatPresenceController::ChatPresenceController(ProviderContainer &container, bool signedIn)
    : m_container(container)
{
    if (!signedIn)
        return;
    m_poll = m_container.read(appClockProvider)->periodic(std::chrono::seconds(60), [this] {
        unawaited(load(), ignoreTaskError);
    });
    m_container.select(
        this, colleaguePresenceProvider,
        [](const ColleaguePresenceState &presence) { return presence.presenceByNumber; },
        [this](const QHash<QString, TeamPresence> &byNumber) {
            // Starting from m_base lets a person whose number has left the live map fall back to
            // the fetched presence.
            setState(overlayPresence(m_base, byNumber));
        });
    // Queued so that the first load runs after construction has finished; with this object as
    // context, the call is dropped if the controller is destroyed before.
    QMetaObject::invokeMethod(
        this, [this] { unawaited(load(), ignoreTaskError); }, Qt::QueuedConnection);
}

ChatPresenceController::~ChatPresenceController() = default;

void ChatPresenceController::stop()
{
    // Ends the timer only; a load already under way is left to its guard.
    m_poll.cancel();
}

QCoro::Task<void> ChatPresenceController::load()
{
    const auto client = m_container.read(collaborationClientProvider);
    // In the background or without a client the list stays as it is and the next tick tries again,
    // so after a return to the front a fresh list can take up to 60 seconds.
    if (!client || !m_container.read(appForegroundProvider)->state())
        co_return;
    const AliveGuard g = guard();
    const ChatApi api(client);
    QList<Person> people;
    auto fetching = api.people();
    try {
        people = co_await std::move(fetching);
    } catch (const ApiException &) {
        // A failed request keeps the list the user already sees.
        co_return;
    }
    // Checked before m_base is written, as the controller may have ended during the request.
    if (!g)
        co_return;
    ChatPeople base;
    for (const Person &person : std::as_const(people))
        base.insert(person.id, person);
    m_base = base;
    // Presence is read now and not before the request, so changes that came in during the wait are
    // included.
    setState(overlayPresence(
        m_base, m_container.read(colleaguePresenceProvider)->state().presenceByNumber));
}

const ControllerProvider<ChatPresenceController> chatPresenceProvider(
    [](Ref &ref) {
        // Only whether there is a session matters here; without one the controller neither polls
        // nor follows presence.
        const bool signedIn = ref.watch(collabSessionProvider).has_value();
        auto controller = std::make_unique<ChatPresenceController>(ref.container(), signedIn);
        ref.endOnDispose(controller.get(), &ChatPresenceController::stop);
        return controller;
    },
    ProviderOptions{true, "chatPresenceProvider"});

} // namespace halvestra
