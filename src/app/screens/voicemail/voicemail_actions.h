#pragma once

#include "features/chat/chat_people.h"
#include "features/chat/collaboration_summary.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

class ProviderContainer;
struct VoicemailMessage;

// What any voicemail view can do with a message. `context` is the view the snack and the
// navigation belong to; nothing happens on a view that is gone by the time an answer arrives.

// Stops its playback, hides it for the undo window and offers "Undo" in a snack.
void voicemailDelete(QWidget *context, ProviderContainer &container,
                     const VoicemailMessage &message);
// Stops its playback and marks it not heard; says so unless the PBX refused.
QCoro::Task<void> voicemailMarkUnheard(QPointer<QWidget> context,
                                       QPointer<ProviderContainer> container,
                                       VoicemailMessage message);
// The chat person to write to about the message: only for an extension (six characters or
// fewer) while chat is usable; the chat people are asked for only then.
std::optional<ChatPerson> voicemailChatPerson(const VoicemailMessage &message,
                                              const CollaborationSummary &collaboration,
                                              const std::function<QList<ChatPerson>()> &chatPeople);
// Opens the direct conversation with the person; a refusal is said in a snack.
QCoro::Task<void> voicemailWrite(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                 ChatPerson person);
// Calls the caller back; the phone ignores it while it cannot dial.
void voicemailCallBack(ProviderContainer &container, const VoicemailMessage &message);

} // namespace halvestra
