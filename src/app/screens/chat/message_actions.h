#pragma once

#include "app/screens/chat/message_row_setting.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_choice_records.h"
#include "features/chat/chat_enums.h"
#include "features/chat/conversation/timeline_rows.h"
#include "features/chat/message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace halvestra {

class AppLocalizations;
class ProviderContainer;

// What one row of a bubble's actions does; `remove` deletes a delivered message.
enum class BubbleAction { edit, forward, thread, copy, retry, discard, remove };

// Whether the user may still change the message's text: their own live text message, neither a
// voice note nor forwarded, sent less than 24 hours before `now`, in a conversation they write in.
bool canEditMessage(const Message &message, const std::optional<QString> &myActorId, bool readOnly,
                    const QDateTime &now);

// What the actions of one bubble offer.
struct MessageActionList
{
    std::vector<PbxAction<BubbleAction>> actions;
    // The reaction picker heads the list.
    bool reactions = false;
    // Said under the popover; none in the action dialog.
    std::optional<QString> note;
};

struct MessageActionTerms
{
    bool canEdit = false;
    bool canWrite = true;
    // The thread screen offers no reply in a thread.
    bool offersThread = true;
    // The anchored popover of a phone, whose labels are longer.
    bool popover = false;
};

MessageActionList messageActionList(const AppLocalizations &l10n, const TimelineBubble &bubble,
                                    const MessageActionTerms &terms);

// The reaction picker as the head of a list of actions: a pick ends the list with its kind.
std::function<QWidget *(PbxRouteCloser)> messageReactionHeader(const AppLocalizations &l10n,
                                                               const Message &message);

// Opens the bubble's actions (the popover on a phone when the bubble's place is known, else the
// action dialog) and carries out the choice. `composerKey` names the composer an edit goes to;
// `onReplyInThread` is none on the thread screen. A choice made after `context` went does nothing.
QCoro::Task<void> showMessageActions(QWidget *context, ProviderContainer &container,
                                     TimelineBubble bubble, bool canWrite, QString composerKey,
                                     std::optional<BubbleAnchor> anchor = std::nullopt,
                                     std::function<void()> onReplyInThread = {});

// Adds the user's reaction of that kind, or takes it back; a refusal or a missing answer is told
// in a snack while `context` is shown.
QCoro::Task<void> toggleMessageReaction(QWidget *context, ProviderContainer &container,
                                        Message message, ReactionKind kind);

} // namespace halvestra
