#pragma once

#include "features/chat/chat_presence_controller.h"
#include "runtime/providers/provider_container.h"
#include "runtime/providers/value_controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

// A chat person as the contact views match them to colleagues.
struct ChatPerson
{
    QString id; // the actor id
    std::optional<QString> subscriberNumber;
    bool operator==(const ChatPerson &) const = default;
};
// The chat core's people (`chatPresenceProvider`) in its order, by actor id. Freed when nobody
// watches it, so the people load only while a view that may offer "Message" is shown.
using ChatPeopleIndexController = ValueController<QList<ChatPerson>>;
QList<ChatPerson> chatPeopleOf(const ChatPeople &people);
extern const ControllerProvider<ChatPeopleIndexController> chatPeopleIndexProvider;
// Opens (or creates) the direct conversation with an actor through the chat controller and
// gives its id; failures are ApiExceptions, and without a collaboration link it fails as if
// the PBX did not answer.
using OpenDirectChat = std::function<QCoro::Task<QString>(QString actorId)>;
extern const Provider<OpenDirectChat> openDirectChatProvider;

} // namespace halvestra
