/*
 * Derives what the views show and count from the list and the hidden ids at each call, so no
 * stored result can go stale.
 */
#include "features/voicemail/voicemail_state.h"

namespace halvestra {

QList<VoicemailMessage> VoicemailState::visible() const
{
    QList<VoicemailMessage> shown;
    if (!list)
        return shown;
    for (const VoicemailMessage &message : list->items) {
        if (!hidden.contains(message.id) && (!mailboxId || message.mailboxId == *mailboxId))
            shown.append(message);
    }
    return shown;
}

int VoicemailState::unreadIn(const std::optional<QString> &mailbox) const
{
    if (!list)
        return 0;
    int count = 0;
    for (const VoicemailMessage &message : list->items) {
        // Of an unheard, a hidden unheard and a heard message only the first counts, giving 1.
        if (!message.heard && !hidden.contains(message.id) &&
            (!mailbox || message.mailboxId == *mailbox))
            ++count;
    }
    return count;
}

} // namespace halvestra
