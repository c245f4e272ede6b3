/*
 * Turns the state of the account, chat, collaboration and voicemail features into smaller states,
 * and wraps phone calls and opening a direct chat as actions. Each derived state is filled once
 * from its source and then kept current by a watch on it. The actions hold on to the container and
 * look up the controller they need only when called.
 */
#include "app/app_inputs.h"

#include "features/account/account_models.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_unread.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/phone/phone_controller.h"
#include "features/voicemail/voicemail_controller.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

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
        // A signed-in state without an identity still counts as signed in, with an empty number.
        return {SignInPhase::signedIn, state.identity ? state.identity->primaryNumber : QString()};
    }
    // Reached only if the kind holds a value outside the listed cases; the result is then a
    // default status.
    return {};
}

SignInStatusController::SignInStatusController(ProviderContainer &container)
    : StateController<SignInStatus>(signInStatusOf(container.read(authControllerProvider)->state()))
{
    // The base was already built from the current account state, so the watch only has to bring
    // later changes.
    container.watch(this, authControllerProvider,
                    [this](const AuthState &state) { setState(signInStatusOf(state)); });
}

const ControllerProvider<SignInStatusController> signInStatusProvider([](Ref &ref) {
    return std::make_unique<SignInStatusController>(ref.container());
});

PhoneCalls::~PhoneCalls() = default;

PhoneCalls::PhoneCalls(ProviderContainer *container)
    : m_container(container)
{}

// Starts the call without waiting for it: the task is dropped and its errors go to
// ignoreTaskError, so the caller learns nothing of the outcome. Without a container nothing
// happens.
void PhoneCalls::call(const QString &number, const QString &name)
{
    if (!m_container)
        return;
    // An empty name is passed on as no name at all, unlike in callRoom, which hands its name over
    // as given.
    std::optional<QString> shown;
    if (!name.isEmpty())
        shown = name;
    unawaited(m_container->read(phoneControllerProvider)->call(number, shown), ignoreTaskError);
}

void PhoneCalls::callRoom(const QString &number, const QString &name,
                          const CallConference &conference)
{
    if (m_container) {
        unawaited(m_container->read(phoneControllerProvider)->call(number, name, conference),
                  ignoreTaskError);
    }
}

void PhoneCalls::startAdHocConference(const QString &displayName)
{
    if (m_container) {
        unawaited(m_container->read(phoneControllerProvider)->startAdHocConference(displayName),
                  ignoreTaskError);
    }
}

const Provider<std::shared_ptr<PhoneCalls>> phoneCallsProvider([](Ref &ref) {
    return std::make_shared<PhoneCalls>(&ref.container());
});

QList<ChatPerson> chatPeopleOf(const ChatPeople &people)
{
    QList<ChatPerson> listed;
    listed.reserve(people.size());
    for (const Person &person : people)
        listed.append(ChatPerson{person.id, person.subscriberNumber});
    return listed;
}

const ControllerProvider<ChatPeopleController> chatPeopleProvider(
    [](Ref &ref) {
        ProviderContainer &container = ref.container();
        auto controller = std::make_unique<ChatPeopleController>(
            chatPeopleOf(container.read(chatPresenceProvider)->state()));
        // Taken before the controller is returned: moving the unique_ptr leaves the object at its
        // address, so the pointer stays right for the callback.
        ChatPeopleController *people = controller.get();
        container.watch(people, chatPresenceProvider,
                        [people](const ChatPeople &next) { people->set(chatPeopleOf(next)); });
        return controller;
    },
    ProviderOptions{true, "chatPeopleProvider"});

namespace {

// The parameters are taken by value so that they live in the coroutine's own frame; references
// could dangle once the caller has returned while the request is still waiting. Being a coroutine,
// it delivers the exception thrown below to whoever awaits the task, not at the call itself.
QCoro::Task<QString> openDirectChat(QPointer<ProviderContainer> container, QString actorId)
{
    // The chat controller has no client to ask without a ready collaboration link.
    if (!container || !container->read(collaborationClientProvider))
        throw ApiException::unavailable();
    // The container is used only before the wait. Afterwards just the conversation is needed, so
    // this function does not touch a container that ended meanwhile.
    auto opening = container->read(chatControllerProvider)->openDirect(std::move(actorId));
    const Conversation conversation = co_await std::move(opening);
    co_return conversation.id;
}

} // namespace

const Provider<OpenDirectChat> openDirectChatProvider([](Ref &ref) -> OpenDirectChat {
    // The returned function may outlive the container; the QPointer is then null and opening a
    // chat fails as unavailable.
    return [container = QPointer<ProviderContainer>(&ref.container())](QString actorId) {
        return openDirectChat(container, std::move(actorId));
    };
});

CollaborationSummary summaryOf(const CollaborationState &state, const CollaborationLink &link)
{
    CollaborationSummary summary;
    // Until a status has arrived, the fields set here keep their defaults, and statusKnown tells
    // that apart from a status with everything switched off.
    if (const auto &status = state.status) {
        summary.statusKnown = true;
        summary.chatEnabled = status->chatEnabled;
        summary.filesEnabled = status->filesEnabled;
        // With version 2 accepted and version 3 in the status the notice is pending; with 3
        // accepted it is not.
        summary.noticePending = state.acceptedNoticeVersion < status->notice.version;
        summary.ownActor = status->actor.has_value();
    }
    summary.linkUnavailable = std::holds_alternative<LinkUnavailable>(link);
    return summary;
}

const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider([](Ref &ref) {
    ProviderContainer &container = ref.container();
    auto controller = std::make_unique<CollaborationSummaryController>();
    CollaborationSummaryController *summary = controller.get();
    // Reads both sources afresh whichever one changed, because the summary mixes them and a
    // callback carries only its own. The container is a reference to an object outside this
    // function, so capturing it by reference stays valid after the return.
    const auto follow = [&container, summary] {
        summary->set(summaryOf(container.read(collaborationProvider)->state(),
                               container.read(collaborationLinkProvider)->state()));
    };
    container.watch(summary, collaborationProvider,
                    [follow](const CollaborationState &) { follow(); });
    container.watch(summary, collaborationLinkProvider,
                    [follow](const CollaborationLink &) { follow(); });
    // Gives the default-built controller its first real summary before anyone receives it.
    follow();
    return controller;
});
const ControllerProvider<UnreadCountsController> unreadCountsProvider([](Ref &ref) {
    ProviderContainer &container = ref.container();
    auto controller = std::make_unique<UnreadCountsController>();
    UnreadCountsController *counts = controller.get();
    // Voicemail and chat share one state, so each callback copies the current counts and replaces
    // only its own fields. With 2 voicemails shown, a chat update of 1 missed call and 5 messages
    // leaves the 2 in place.
    const auto followVoicemail = [counts](int unread) {
        UnreadCounts next = counts->state();
        next.voicemail = unread;
        counts->set(next);
    };
    followVoicemail(container.read(voicemailUnreadProvider));
    container.watch(counts, voicemailUnreadProvider, followVoicemail);
    const auto followChat = [counts](const ChatUnread &chat) {
        UnreadCounts next = counts->state();
        next.chatMissedCalls = chat.calls;
        next.chatMessages = int(chat.messages);
        counts->set(next);
    };
    followChat(container.read(chatUnreadProvider));
    container.watch(counts, chatUnreadProvider, followChat);
    return controller;
});

} // namespace halvestra
