/*
 * Computes how an arrival, an edit, a deletion or a read mark changes a conversation, and merges
 * updated conversations into the list. Each rule collects its changes and returns a changed copy,
 * leaving its argument as it was. Sequence numbers decide whether a message is new or is the
 * latest one.
 */
#include "features/chat/conversation_updates.h"

#include "features/chat/chat_controller.h"
#include "features/chat/message.h"

#include <QSet>

namespace halvestra {

std::optional<Conversation> withArrival(const Conversation &conversation, const Message &message,
                                        bool own)
{
    // Guards against repeated and late messages, which would raise the unread count again: at
    // lastSeq 7, messages 5 and 7 are ignored and 8 is taken.
    if (conversation.lastSeq >= message.seq)
        return std::nullopt;
    ConversationChanges changes;
    changes.lastSeq = message.seq;
    changes.updatedAt = message.createdAt;
    if (message.visibleInConversation()) {
        LastMessage last;
        last.authorName = message.author.displayName;
        last.preview = message.preview();
        last.createdAt = message.createdAt;
        last.voice = message.isVoice();
        last.attachments = message.previewFiles();
        changes.lastMessage = last;
        if (!own)
            changes.unread = conversation.unread + 1;
    }
    return conversation.copyWith(changes);
}

std::optional<Conversation> withEdit(const Conversation &conversation, const Message &message)
{
    if (!conversation.lastMessage || !message.editedAt || message.deletedAt ||
        !message.visibleInConversation() || conversation.lastSeq != message.seq)
        return std::nullopt;
    // Starting from the current preview keeps its author name and time.
    LastMessage preview = *conversation.lastMessage;
    preview.preview = message.preview();
    preview.attachments = message.previewFiles();
    preview.deleted = false;
    preview.voice = false;
    ConversationChanges changes;
    changes.lastMessage = preview;
    return conversation.copyWith(changes);
}

std::optional<Conversation> withDeletion(const Conversation &conversation, const Message &tombstone)
{
    if (!conversation.lastMessage || conversation.lastSeq != tombstone.seq)
        return std::nullopt;
    LastMessage preview = *conversation.lastMessage;
    preview.preview.clear();
    preview.deleted = true;
    preview.voice = false;
    preview.attachments.reset();
    ConversationChanges changes;
    changes.lastMessage = preview;
    return conversation.copyWith(changes);
}

Conversation withReadMark(const Conversation &conversation, qint64 upTo,
                          const std::optional<ChatTime> &readAt, bool mine)
{
    ConversationChanges changes;
    if (mine) {
        // A late report cannot move the mark back: 12 stays 12 when 10 arrives.
        changes.lastReadSeq = std::max(conversation.lastReadSeq, upTo);
        // A partial read leaves the count as it is: with lastSeq 20, reading up to 18 does not
        // lower it.
        if (upTo >= conversation.lastSeq)
            changes.unread = 0;
        if (readAt && (!conversation.readAt || *readAt > *conversation.readAt))
            changes.readAt = readAt;
    } else {
        changes.peerReadSeq = std::max(conversation.peerReadSeq.value_or(0), upTo);
    }
    return conversation.copyWith(changes);
}

QList<Conversation> mergedConversations(const QList<Conversation> &listed,
                                        const QList<Conversation> &incoming)
{
    QSet<QString> replaced;
    for (const Conversation &conversation : incoming)
        replaced.insert(conversation.id);
    // Incoming conversations go in first, which gives them precedence among equal times. Only
    // `listed` is filtered by id, so `incoming` should hold each id once.
    QList<Conversation> list = incoming;
    list.reserve(incoming.size() + listed.size());
    for (const Conversation &conversation : listed) {
        if (!replaced.contains(conversation.id))
            list.append(conversation);
    }
    return sortedByUpdate(list);
}

} // namespace halvestra
