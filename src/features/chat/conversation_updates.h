#pragma once

#include "features/chat/conversation.h"

#include <QList>

#include <optional>

namespace halvestra {

struct Message;

// How one chat change moves a conversation of the list; none when the conversation stays as it
// is. The single operations and a run of synced events share these rules.

// A new message: the newest number and time, the preview and the unread count (not for the
// user's own messages, nor for a reply shown only in its thread).
std::optional<Conversation> withArrival(const Conversation &conversation, const Message &message,
                                        bool own);
// Only an edit of the message the list shows changes the preview; a reaction alone does not.
std::optional<Conversation> withEdit(const Conversation &conversation, const Message &message);
// No thread test: a deleted reply that carries the last seq marks the preview deleted too.
std::optional<Conversation> withDeletion(const Conversation &conversation,
                                         const Message &tombstone);
// The user's own read mark only grows and clears the count once it reaches the newest message;
// someone else's moves the peers' mark, which also only grows.
Conversation withReadMark(const Conversation &conversation, qint64 upTo,
                          const std::optional<ChatTime> &readAt, bool mine);

// The list with `incoming` in place of the conversations of the same id, newest update first.
// Among equal times the incoming ones come first, in their order.
QList<Conversation> mergedConversations(const QList<Conversation> &listed,
                                        const QList<Conversation> &incoming);

} // namespace halvestra
