/*
 * Folds a run of chat events into one cache write, one state update and an ordered list of
 * announcements. The constructor indexes the starting conversations and the queued outbox ids;
 * add() then works each event against the latest version of its conversation, so later events
 * build on earlier ones. cacheWrite() and appliedTo() read the result out without altering the
 * batch, so both describe the same changes.
 */
#include "features/chat/sync/chat_batch.h"

#include "features/chat/conversation_updates.h"
#include "features/chat/sync/chat_event.h"

namespace halvestra {

ChatBatch::ChatBatch(const ChatState &state, std::optional<QString> self)
    : m_listed(state.conversations)
    , m_self(std::move(self))
{
    m_index.reserve(m_listed.size());
    // The index stores positions in m_listed, which therefore must not change afterwards; changed
    // conversations go to m_changed instead.
    for (qsizetype i = 0; i < m_listed.size(); ++i)
        m_index.insert(m_listed.at(i).id, i);
    for (const OutboxEntry &entry : state.outbox)
        m_queued.insert(entry.clientMessageId);
}

// An event that changes nothing, such as an unknown type or one without its message, is still
// taken: it counts and moves lastSeq().
bool ChatBatch::add(const ChatEvent &event, bool live)
{
    switch (event.type) {
    case ChatEventType::messageCreated:
        if (!event.message)
            break;
        if (!addArrival(*event.message, live))
            return false;
        // A lower number never moves the position back: 7 after 9 leaves 9. The early return skips
        // the count below, since addArrival() has already counted the message.
        m_lastSeq = std::max(m_lastSeq.value_or(event.seq), event.seq);
        return true;
    case ChatEventType::messageDeleted:
    case ChatEventType::messageUpdated:
        if (event.message)
            addEdit(*event.message, event.type == ChatEventType::messageDeleted);
        break;
    case ChatEventType::conversationCreated:
    case ChatEventType::conversationUpdated:
        if (event.conversation)
            change(*event.conversation);
        break;
    case ChatEventType::conversationLeft:
        if (event.conversationId)
            return false;
        break;
    case ChatEventType::readUpdated:
        addReadMark(event);
        break;
    case ChatEventType::settingsUpdated:
        return false;
    case ChatEventType::unknown:
        break;
    }
    ++m_taken;
    m_lastSeq = std::max(m_lastSeq.value_or(event.seq), event.seq);
    return true;
}

bool ChatBatch::addArrival(const Message &message, bool live)
{
    const Conversation *conversation = find(message.conversationId);
    if (!conversation)
        return false;
    m_messages.append(message);
    // Removing the id from m_queued makes a second arrival with the same client id add nothing to
    // m_sent.
    if (message.clientMessageId && m_queued.remove(*message.clientMessageId))
        m_sent.append(*message.clientMessageId);
    const bool own = m_self && message.author.id == *m_self;
    if (const auto changed = withArrival(*conversation, message, own))
        change(*changed);
    Announcement announcement{message, !own, std::nullopt};
    // The conversation is looked up again because change() may have stored a newer version and
    // moved the entry `conversation` points to.
    if (!own && live && message.visibleInConversation())
        announcement.notice = *find(message.conversationId);
    m_announcements.append(announcement);
    ++m_taken;
    return true;
}

void ChatBatch::addEdit(const Message &message, bool deleted)
{
    // An edit is cached and announced even when its conversation is not listed.
    m_messages.append(message);
    if (const Conversation *conversation = find(message.conversationId)) {
        const auto changed =
            deleted ? withDeletion(*conversation, message) : withEdit(*conversation, message);
        if (changed)
            change(*changed);
    }
    m_announcements.append(Announcement{message, false, std::nullopt});
}

void ChatBatch::addReadMark(const ChatEvent &event)
{
    const Conversation *conversation = event.conversationId ? find(*event.conversationId) : nullptr;
    if (!conversation || !event.readUpTo)
        return;
    // Without the check on m_self, an event with no actor would equal an absent self and count as
    // mine.
    const bool mine = m_self && event.actorId == m_self;
    change(withReadMark(*conversation, *event.readUpTo, event.readAt, mine));
}

const Conversation *ChatBatch::find(const QString &conversationId) const
{
    // The changed version hides the listed one. The returned pointer holds only until the next
    // change().
    const auto changed = m_changed.constFind(conversationId);
    if (changed != m_changed.constEnd())
        return &*changed;
    const auto listed = m_index.constFind(conversationId);
    return listed == m_index.constEnd() ? nullptr : &m_listed.at(*listed);
}

void ChatBatch::change(const Conversation &conversation)
{
    // Moving the id to the end keeps one entry per conversation: changes to A, B, A leave B, A,
    // which appliedTo() reads backwards as A, B.
    m_changeOrder.removeOne(conversation.id);
    m_changeOrder.append(conversation.id);
    m_changed.insert(conversation.id, conversation);
}

ChatCacheWrite ChatBatch::cacheWrite() const
{
    ChatCacheWrite write;
    write.messages = m_messages;
    for (const QString &id : m_changeOrder)
        write.conversations.append(m_changed.value(id));
    write.removedOutbox = m_sent;
    return write;
}

ChatState ChatBatch::appliedTo(const ChatState &state) const
{
    ChatState next = state;
    if (!m_sent.isEmpty()) {
        const QSet<QString> sent(m_sent.begin(), m_sent.end());
        next.outbox.removeIf(
            [&](const OutboxEntry &entry) { return sent.contains(entry.clientMessageId); });
    }
    // With no conversation changed, `loaded` and `failed` stay as they were in `state`.
    if (m_changed.isEmpty())
        return next;
    // The latest change first, as one change after another would have left the list.
    QList<Conversation> changed;
    for (auto id = m_changeOrder.crbegin(); id != m_changeOrder.crend(); ++id)
        changed.append(m_changed.value(*id));
    next.conversations = mergedConversations(next.conversations, changed);
    next.loaded = true;
    next.failed = false;
    return next;
}

} // namespace halvestra
