/*
 * Walks the conversation list for each answer. Unread messages count only at notify level all:
 * counts of 3, 5 and 2, where only the second has another level, give 5.
 */
#include "features/chat/chat_state.h"

namespace halvestra {

std::optional<Conversation> ChatState::byId(const QString &conversationId) const
{
    for (const Conversation &conversation : conversations) {
        if (conversation.id == conversationId)
            return conversation;
    }
    return std::nullopt;
}

qint64 ChatState::unread() const
{
    qint64 sum = 0;
    for (const Conversation &conversation : conversations) {
        if (conversation.notifyLevel == NotifyLevel::all)
            sum += conversation.unread;
    }
    return sum;
}

} // namespace halvestra
