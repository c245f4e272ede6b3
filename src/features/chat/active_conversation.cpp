/*
 * Holds the open page's conversation id, and ignores page calls once the controller is no longer
 * alive.
 */
#include "features/chat/active_conversation.h"

namespace halvestra {

void ActiveConversation::enter(const QString &conversationId)
{
    if (isAlive())
        setState(conversationId);
}

void ActiveConversation::leave(const QString &conversationId)
{
    // After enter(A) and enter(B), a late leave(A) finds B and changes nothing.
    if (isAlive() && state() == conversationId)
        setState(std::nullopt);
}

const ControllerProvider<ActiveConversation>
    activeConversationProvider([](Ref &) { return std::make_unique<ActiveConversation>(); },
                               {false, "activeConversationProvider"});

} // namespace halvestra
