/*
 * Supplies the listener used until another takes its place: it ignores each message, so the sender
 * of the news needs no null check.
 */
#include "features/chat/chat_message_listener.h"

namespace halvestra {

void SilentChatMessageListener::onIncomingMessage(const Message &,
                                                  const std::optional<Conversation> &)
{}

const Provider<std::shared_ptr<ChatMessageListener>>
    chatMessageListenerProvider([](Ref &) -> std::shared_ptr<ChatMessageListener> {
        return std::make_shared<SilentChatMessageListener>();
    });

} // namespace halvestra
