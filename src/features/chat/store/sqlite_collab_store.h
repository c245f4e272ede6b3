#pragma once

#include "features/chat/store/collab_store.h"

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace halvestra {

// "collab-cache.sqlite" in the application-support directory.
QString defaultCollabStorePath();

// The cache in one SQLite file (Qt SQL, QSQLITE), opened on first use. It runs in WAL mode with
// synchronous NORMAL, since chat commits often (a run of synced events commits once); outbox
// rows, the user's unsent words, commit with a full sync. A row that no longer reads is skipped,
// never failing the read: conversations and messages are deleted then (the PBX gives them again),
// outbox and transfer rows stay.
class SqliteCollabStore final : public CollabStore
{
public:
    using PathFunction = std::function<QString()>;

    explicit SqliteCollabStore(PathFunction path = defaultCollabStorePath);
    ~SqliteCollabStore() override;

    QCoro::Task<void> saveConversations(QList<Conversation> conversations) override;
    QCoro::Task<void> deleteConversation(QString id) override;
    QCoro::Task<void> saveMessages(QList<Message> messages) override;
    QCoro::Task<QList<Message>> messages(QString conversationId, int limit,
                                         std::optional<qint64> beforeSeq) override;
    QCoro::Task<void> pruneMessages(QString conversationId, qint64 firstSeq, QSet<QString> keepIds,
                                    qint64 lastSeq) override;
    QCoro::Task<void> saveOutbox(OutboxEntry entry) override;
    QCoro::Task<void> removeOutbox(QString clientMessageId) override;
    QCoro::Task<void> saveTransfer(QString id, OrderedJsonObject transfer) override;
    QCoro::Task<void> removeTransfer(QString id) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> saveChanges(ChatCacheWrite changes) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<QList<Conversation>> conversations() override;
    QCoro::Task<QList<OutboxEntry>> outbox() override;
    QCoro::Task<QList<QJsonObject>> transfers() override;
    QCoro::Task<void> clearChatCache() override;
    QCoro::Task<void> wipe() override;

private:
    // The open database; the first call opens it. A failed open is remembered, and every later
    // operation fails the same way, until wipe().
    QSqlDatabase database();
    void open();
    void close();
    // Runs `statements` in one transaction; nothing of it stays when one fails.
    void inTransaction(const std::function<void(QSqlDatabase &)> &statements);
    void deleteRows(const char *table, const QStringList &ids);

    PathFunction m_path;
    QString m_connectionName;
    bool m_open = false;
    std::optional<QString> m_openFailure;
};

} // namespace halvestra
