/*
 * Writes the parts one after another and awaits each, so a failure stops the rest and leaves
 * earlier parts written. Messages are saved before outbox rows are removed, so stopping in between
 * leaves the outbox row in place.
 */
#include "features/chat/store/collab_store.h"

namespace halvestra {

QCoro::Task<void> CollabStore::saveChanges(ChatCacheWrite changes)
{
    QCoro::Task<void> step;
    if (!changes.messages.isEmpty()) {
        step = saveMessages(changes.messages);
        co_await std::move(step);
    }
    if (!changes.conversations.isEmpty()) {
        step = saveConversations(changes.conversations);
        co_await std::move(step);
    }
    for (const QString &clientMessageId : std::as_const(changes.removedOutbox)) {
        step = removeOutbox(clientMessageId);
        co_await std::move(step);
    }
    for (const auto &[key, value] : std::as_const(changes.values)) {
        step = write(key, value);
        co_await std::move(step);
    }
}

} // namespace halvestra
