#pragma once

#include "features/chat/message.h"
#include "runtime/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <memory>
#include <variant>

namespace halvestra {

// The user left the conversation, or the PBX took it off the user's list.
struct ConversationGone
{
    QString conversationId;
    bool operator==(const ConversationGone &) const = default;
};

// A message of the conversation was created, arrived, was edited, reacted to or deleted; the
// message in its latest form.
struct MessageChanged
{
    QString conversationId;
    Message message;
    bool operator==(const MessageChanged &) const = default;
};

using ChatDelta = std::variant<ConversationGone, MessageChanged>;

QString conversationIdOf(const ChatDelta &delta);

// Announces chat changes to the controllers that follow one conversation. Delivery is
// synchronous: every listener has run when publish() returns.
class ChatBus : public QObject
{
    Q_OBJECT
public:
    void publish(const ChatDelta &delta) { Q_EMIT published(delta); }

Q_SIGNALS:
    void published(const halvestra::ChatDelta &delta);
};

extern const Provider<std::shared_ptr<ChatBus>> chatBusProvider;

} // namespace halvestra
