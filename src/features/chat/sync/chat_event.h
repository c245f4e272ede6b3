#pragma once

#include "features/chat/chat_enums.h"
#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace halvestra {

// One change of the user's chat, from a sync page or the event stream. Read only.
struct ChatEvent
{
    qint64 seq = 0;
    ChatEventType type = ChatEventType::unknown;
    std::optional<QString> conversationId;
    std::optional<Message> message;
    std::optional<Conversation> conversation;
    std::optional<qint64> readUpTo;
    std::optional<ChatTime> readAt;
    std::optional<QString> actorId;

    static ChatEvent fromJson(const QJsonObject &json);
    bool operator==(const ChatEvent &) const = default;
};

// A catch-up page: the events after a position, in ascending order.
struct ChatSyncPage
{
    QList<ChatEvent> items;
    qint64 lastSeq = 0;
    // The PBX cannot replay from the asked position: drop the cached chat, go on from lastSeq.
    bool resetRequired = false;
    // Whether the page named lastSeq: a reset without it leaves no number to go on from.
    bool hasLastSeq = false;

    static ChatSyncPage fromJson(const QJsonValue &json);
    bool operator==(const ChatSyncPage &) const = default;
};

} // namespace halvestra
