#pragma once

#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "runtime/json/ordered_json.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace halvestra {

// A failure of the local cache: the database could not be opened, a statement failed, or a value
// has the wrong form.
class CollabStoreException : public std::runtime_error
{
public:
    explicit CollabStoreException(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// The cache file was deleted under the open store: nothing more is written into it, and the next
// operation starts a new file.
class CacheFileRemovedException : public CollabStoreException
{
public:
    CacheFileRemovedException()
        : CollabStoreException(QStringLiteral("The cache file was removed."))
    {}
};

// Chat changes written together: the messages and conversations to store, the outbox rows the
// PBX's copies replace and the values to set.
struct ChatCacheWrite
{
    QList<Message> messages;
    QList<Conversation> conversations;
    QStringList removedOutbox;
    QList<std::pair<QString, QString>> values;
};

// The one local cache of chat and files: conversations, messages, the chat outbox, the file
// transfer queue and a key-value table of small remembered values. Records are kept in their
// written JSON form. It decides nothing about freshness; its callers do.
class CollabStore
{
public:
    virtual ~CollabStore() = default;

    // Lists are written whole or not at all.
    virtual QCoro::Task<void> saveConversations(QList<Conversation> conversations) = 0;
    // The conversation and every message of it.
    virtual QCoro::Task<void> deleteConversation(QString id) = 0;
    virtual QCoro::Task<void> saveMessages(QList<Message> messages) = 0;
    // Up to `limit` messages of the conversation (below `beforeSeq` when given), highest seq
    // first.
    virtual QCoro::Task<QList<Message>> messages(QString conversationId, int limit,
                                                 std::optional<qint64> beforeSeq) = 0;
    // Deletes the conversation's messages with seq from `firstSeq` to `lastSeq` whose id is not
    // kept.
    virtual QCoro::Task<void> pruneMessages(QString conversationId, qint64 firstSeq,
                                            QSet<QString> keepIds, qint64 lastSeq) = 0;
    virtual QCoro::Task<void> saveOutbox(OutboxEntry entry) = 0;
    virtual QCoro::Task<void> removeOutbox(QString clientMessageId) = 0;
    // The row keeps the members in the order written.
    virtual QCoro::Task<void> saveTransfer(QString id, OrderedJsonObject transfer) = 0;
    virtual QCoro::Task<void> removeTransfer(QString id) = 0;
    // Without a value the key is removed.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> value) = 0;
    // The whole write or nothing of it where the store has transactions; this form writes it
    // part by part through the operations above.
    virtual QCoro::Task<void> saveChanges(ChatCacheWrite changes);

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Newest update first.
    virtual QCoro::Task<QList<Conversation>> conversations() = 0;
    // Oldest first.
    virtual QCoro::Task<QList<OutboxEntry>> outbox() = 0;
    virtual QCoro::Task<QList<QJsonObject>> transfers() = 0;
    // Empties conversations and messages; the outbox, transfers and values stay.
    virtual QCoro::Task<void> clearChatCache() = 0;

    // Closes the database and deletes it from the disk; the next operation starts a new one.
    virtual QCoro::Task<void> wipe() = 0;
};

} // namespace halvestra
