#pragma once

#include "features/chat/conversation.h"
#include "features/chat/outbox/outbox_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// The state of the live connection to the chat event stream.
enum class ChatLink {
    // The last attempt failed and the next one waits, or a list request got no HTTP answer.
    offline,
    // Not connected yet, or the PBX has chat switched off or no chat actor for the user.
    connecting,
    // The event stream is open.
    live,
};

// The signed-in user's chat: the conversation list, the unsent messages and the link.
struct ChatState
{
    // Newest update first.
    QList<Conversation> conversations;
    // Unsent messages in creation order.
    QList<OutboxEntry> outbox;
    // A list came from the cache (with at least one row) or from the PBX.
    bool loaded = false;
    // Nothing could be loaded; only while nothing is loaded.
    bool failed = false;
    ChatLink link = ChatLink::connecting;
    // The cursor of the next conversation page; none on the last page.
    std::optional<QString> nextCursor;
    bool loadingMore = false;

    std::optional<Conversation> byId(const QString &conversationId) const;
    // Unread messages of the conversations notified for everything.
    qint64 unread() const;
    bool operator==(const ChatState &) const = default;
};

} // namespace halvestra
