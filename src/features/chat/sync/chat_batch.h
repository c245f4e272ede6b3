#pragma once

#include "features/chat/chat_state.h"
#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "features/chat/store/collab_store.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvestra {

struct ChatEvent;

// A run of chat changes applied together: one cache write and one state update for all of them,
// then the bus and the notices in the order the changes came. The batch is built against the
// state it starts from and reads nothing else.
class ChatBatch
{
public:
    // What the bus and the listener hear of one message, once the batch is written.
    struct Announcement
    {
        Message message;
        // The author stopped typing: the message of someone else arrived.
        bool typingEnded = false;
        // The conversation as this message left it, for a notice; none raises no notice.
        std::optional<Conversation> notice;
    };

    ChatBatch() = default;
    ChatBatch(const ChatState &state, std::optional<QString> self);

    // Takes the event, or leaves it (and changes nothing) when it needs a step of its own: a
    // message of a conversation the list does not know, a conversation left or the settings.
    bool add(const ChatEvent &event, bool live);
    // A new message; false for one of a conversation the list does not know.
    bool addArrival(const Message &message, bool live);

    bool isEmpty() const { return m_taken == 0; }
    // The highest number among the events taken.
    std::optional<qint64> lastSeq() const { return m_lastSeq; }
    ChatCacheWrite cacheWrite() const;
    // The state with the batch applied, the changed conversations put in their place at once.
    ChatState appliedTo(const ChatState &state) const;
    const QList<Announcement> &announcements() const { return m_announcements; }

private:
    // The conversation as the batch has it so far; none when the list does not know it.
    const Conversation *find(const QString &conversationId) const;
    void change(const Conversation &conversation);
    void addEdit(const Message &message, bool deleted);
    void addReadMark(const ChatEvent &event);

    QList<Conversation> m_listed;
    QHash<QString, qsizetype> m_index;
    std::optional<QString> m_self;
    QSet<QString> m_queued;
    // Changed conversations by id; the order holds the latest change last.
    QHash<QString, Conversation> m_changed;
    QStringList m_changeOrder;
    QList<Message> m_messages;
    QStringList m_sent;
    QList<Announcement> m_announcements;
    std::optional<qint64> m_lastSeq;
    int m_taken = 0;
};

} // namespace halvestra
