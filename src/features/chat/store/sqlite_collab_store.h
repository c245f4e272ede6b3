#pragma once

#include "features/chat/store/collab_store.h"

#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;

namespace halvestra {

class CacheWriter;
class SqliteConnection;

// "collab-cache.sqlite" in the application-support directory.
QString defaultCollabStorePath();

// The cache in one SQLite file, opened on first use. Writes go to the file's writer thread, with
// a connection of its own and shared by every store over the file, so the UI thread never waits
// on a commit or a checkpoint; reads run on the caller's thread through Qt SQL (QSQLITE), which
// the log lets read beside the writer, and see every write handed over before them. It runs
// in WAL mode with synchronous NORMAL, since chat commits often (a run of synced events commits
// once); outbox rows, the user's unsent words, commit with a full sync. A row that no longer
// reads is skipped, never failing the read: conversations and messages are deleted then (the PBX
// gives them again), outbox and transfer rows stay.
class SqliteCollabStore final : public CollabStore
{
public:
    using PathFunction = std::function<QString()>;
    // Runs on the writer's thread and connection before each write: the way to set what SQLite
    // keeps per connection, such as a page limit.
    using WriteSetup = std::function<void(SqliteConnection &)>;

    explicit SqliteCollabStore(PathFunction path = defaultCollabStorePath,
                               WriteSetup beforeEachWrite = {});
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
    // The reading connection, opened after the writer has made the file ready. A failed open is
    // remembered, and every later operation fails the same way, until wipe().
    QCoro::Task<QSqlDatabase> database();
    void openReader();
    void closeReader();
    // The writer of the file the path names now, shared with the other stores over it.
    CacheWriter &writer();
    // Runs `statements` on the writer thread.
    QCoro::Task<void> written(std::function<void(SqliteConnection &)> statements);
    QCoro::Task<void> deleteRows(const char *table, QStringList ids);

    PathFunction m_path;
    WriteSetup m_beforeEachWrite;
    QString m_connectionName;
    bool m_readerOpen = false;
    // The writer found the file deleted: the reader reopens before its next read. Shared with
    // the writes in flight, which may finish after the store is gone.
    std::shared_ptr<bool> m_readerStale = std::make_shared<bool>(false);
    std::optional<QString> m_openFailure;
    std::shared_ptr<CacheWriter> m_writer;
    QString m_writerPath;
};

} // namespace halvestra
