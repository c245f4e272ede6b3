/*
 * Reads the conversation id from either kind of chat change and builds the bus behind
 * chatBusProvider.
 */
#include "features/chat/chat_bus.h"

namespace halvestra {

QString conversationIdOf(const ChatDelta &delta)
{
    return std::visit([](const auto &event) { return event.conversationId; }, delta);
}

const Provider<std::shared_ptr<ChatBus>> chatBusProvider([](Ref &) {
    return std::make_shared<ChatBus>();
});

} // namespace halvestra
