#pragma once

#include "features/chat/chat_message_listener.h"

#include <QPointer>

namespace halvestra {

class ProviderContainer;

// What a live message of someone else becomes as a chat notice, or none.
struct ChatNoticeText
{
    QString title;
    QString body;
    bool operator==(const ChatNoticeText &) const = default;
};

// Turns live messages of others into chat notices through the chat push gateway: none for a
// conversation notified for nothing (or only for mentions, without one of the user), for the
// conversation on screen or while the call screen shows. The notice names the sender only when
// the PBX's preview setting allows it, and never holds the message's text.
class NativeChatMessageListener final : public ChatMessageListener
{
public:
    explicit NativeChatMessageListener(ProviderContainer &container);

    void onIncomingMessage(const Message &message,
                           const std::optional<Conversation> &conversation) override;
    // The notice the message raises now, none when it raises none.
    std::optional<ChatNoticeText> noticeFor(const Message &message,
                                            const std::optional<Conversation> &conversation) const;

private:
    QPointer<ProviderContainer> m_container;
};

} // namespace halvestra
