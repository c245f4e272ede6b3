#pragma once

#include "features/chat/conversation.h"
#include "runtime/providers/provider_container.h"

#include <QList>
#include <QMap>
#include <QString>

namespace halvestra {

// What the chat badges count.
struct ChatUnread
{
    // Unseen missed calls of the conversations notified for everything.
    int calls = 0;
    // Unread messages of the conversations notified for everything.
    qint64 messages = 0;
    bool operator==(const ChatUnread &) const = default;
};

// The direct conversations with a colleague whose missed calls are counted: for a person's chat,
// while the recent calls hold a missed one; empty otherwise.
extern const Provider<QList<Conversation>> missedCallConversationsProvider;
// Unseen missed calls per direct conversation with a colleague (only counts above 0), while chat
// is on for a person: the colleague's unanswered incoming recent calls after the read position,
// the conversation's read and calls-seen times and the device's content start.
extern const Provider<QMap<QString, int>> missedCallsUnreadProvider;
extern const Provider<ChatUnread> chatUnreadProvider;

} // namespace halvestra
