#pragma once

#include "features/chat/actor_ref.h"
#include "features/contacts/team_presence.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>

#include <memory>

namespace halvestra {

// Chat people by actor id.
using ChatPeople = QMap<QString, Person>;

// The chat people list with the colleagues' live telephone presence laid over it. The list is
// loaded at start and every 60 s while in the foreground; presence changes apply at once.
class ChatPresenceController : public StateController<ChatPeople>
{
    Q_OBJECT
public:
    ChatPresenceController(ProviderContainer &container, bool signedIn);
    ~ChatPresenceController() override;

    QCoro::Task<void> load();
    // On disposal: the poll stops.
    void stop();

private:
    ProviderContainer &m_container;
    ChatPeople m_base;
    AppTimer m_poll;
};

// Each person whose number label (or, without one, subscriber number) has a live presence gets
// it; the others keep the presence the list gave them.
ChatPeople overlayPresence(const ChatPeople &base, const QHash<QString, TeamPresence> &byNumber);

extern const ControllerProvider<ChatPresenceController> chatPresenceProvider;

} // namespace halvestra
