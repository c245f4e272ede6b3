#pragma once

// What the root view, the router and the app shell read from subsystems that are not part of
// this library yet. Each provider here stands in with the value the app has before that
// subsystem exists, and is replaced by the subsystem's own provider when it lands.

#include "app/router/app_redirect.h"
#include "features/auth/auth_controller.h"
#include "features/chat/chat_presence_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link.h"
#include "features/phone/call_conference.h"
#include "features/phone/phone_status.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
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

// Places the calls the views ask for through the phone controller; tests record them instead.
class PhoneCalls
{
public:
    explicit PhoneCalls(ProviderContainer *container = nullptr);
    virtual ~PhoneCalls();
    // The number as the view has it, and the name to show for the other party (none when
    // empty).
    virtual void call(const QString &number, const QString &name);
    // A conference room's number with the room's facts.
    virtual void callRoom(const QString &number, const QString &name,
                          const CallConference &conference);
    // The user's own new ad-hoc room.
    virtual void startAdHocConference(const QString &displayName);

private:
    QPointer<ProviderContainer> m_container;
};
extern const Provider<std::shared_ptr<PhoneCalls>> phoneCallsProvider;

// What the router and the shell take from the collaboration state.
struct CollaborationSummary
{
    bool statusKnown = false;
    bool chatEnabled = false;
    bool filesEnabled = false;
    bool noticePending = false;
    bool ownActor = false; // the status names the user's own actor
    bool linkUnavailable = false;
    // Chat can be used: the status is known, chat is on, names the user and no notice waits.
    bool chatUsable() const { return statusKnown && chatEnabled && ownActor && !noticePending; }
    bool operator==(const CollaborationSummary &) const = default;
};
// The summary of the collaboration state and link; it follows them (set() serves tests).
CollaborationSummary summaryOf(const CollaborationState &state, const CollaborationLink &link);
using CollaborationSummaryController = ValueController<CollaborationSummary>;
extern const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider;

// A chat person as the contact views match them to colleagues.
struct ChatPerson
{
    QString id; // the actor id
    std::optional<QString> subscriberNumber;
    bool operator==(const ChatPerson &) const = default;
};
// The chat core's people (`chatPresenceProvider`) in its order, by actor id. Freed when nobody
// watches it, so the people load only while a view that may offer "Message" is shown.
using ChatPeopleController = ValueController<QList<ChatPerson>>;
QList<ChatPerson> chatPeopleOf(const ChatPeople &people);
extern const ControllerProvider<ChatPeopleController> chatPeopleProvider;
// Opens (or creates) the direct conversation with an actor through the chat controller and
// gives its id; failures are ApiExceptions, and without a collaboration link it fails as if
// the PBX did not answer.
using OpenDirectChat = std::function<QCoro::Task<QString>(QString actorId)>;
extern const Provider<OpenDirectChat> openDirectChatProvider;

// Badge counts of the tabs: the voicemail count follows voicemailUnreadProvider, chat's follow
// chatUnreadProvider.
struct UnreadCounts
{
    int chatMissedCalls = 0;
    int chatMessages = 0;
    int voicemail = 0;
    bool operator==(const UnreadCounts &) const = default;
};
using UnreadCountsController = ValueController<UnreadCounts>;
extern const ControllerProvider<UnreadCountsController> unreadCountsProvider;

} // namespace halvestra
