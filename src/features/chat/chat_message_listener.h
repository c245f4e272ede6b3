#pragma once

#include "features/chat/conversation.h"
#include "runtime/providers/provider_container.h"

#include <memory>
#include <optional>

namespace halvestra {

struct Message;

// Hears of every live message written by someone else that shows in its conversation; the
// conversation as listed then, none when it is not listed.
class ChatMessageListener
{
public:
    virtual ~ChatMessageListener() = default;
    virtual void onIncomingMessage(const Message &message,
                                   const std::optional<Conversation> &conversation) = 0;
};

// Hears nothing; the start-up code puts the chat notifications in its place.
class SilentChatMessageListener final : public ChatMessageListener
{
public:
    void onIncomingMessage(const Message &message,
                           const std::optional<Conversation> &conversation) override;
};

extern const Provider<std::shared_ptr<ChatMessageListener>> chatMessageListenerProvider;

} // namespace halvestra
