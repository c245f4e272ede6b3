/*
 * Keeps chat records as JSON rows in an SQLite file, written and read over separate connections.
 * Each write is a closure that written() hands to the writer shared by all stores over the path;
 * reads go through database(), which waits for writes already handed over and opens a Qt
 * connection when there is none. The writer has to open the file first, since it creates the
 * tables. An open failure of the reader is remembered and fails later reads until wipe() clears it
 * and deletes the files.
 */
#include "features/chat/store/sqlite_collab_store.h"

#include "features/chat/store/cache_writer.h"
#include "features/chat/store/sqlite_connection.h"
#include "runtime/json/ordered_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace halvestra {

namespace {

// Each record is stored whole as JSON; the columns beside it are the ones queries filter or sort
// by. The index on conversation and seq serves both the filter and the order of messages().
const char *const schema[] = {
    "CREATE TABLE conversations(id TEXT PRIMARY KEY, json TEXT NOT NULL)",
    "CREATE TABLE messages(id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, "
    "seq INTEGER NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX messages_by_conversation ON messages(conversation_id, seq)",
    "CREATE TABLE outbox(id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, json TEXT NOT NULL)",
    "CREATE TABLE transfers(id TEXT PRIMARY KEY, json TEXT NOT NULL)",
    "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};
// Kept in the file's user_version. openWriter() accepts only this number or 0, so raising it makes
// every existing file fail to open unless an upgrade is added there.
constexpr int schemaVersion = 1;

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw CollabStoreException(what + QStringLiteral(": ") + error.text());
}

QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    // Set before the query runs: rows are then read once, in order, and Qt need not cache them for
    // going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(sql, query.lastError());
    return query;
}

void run(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastQuery(), query.lastError());
}

// The JSON object of a stored text, or none when the text is not one.
std::optional<QJsonObject> objectIn(const QVariant &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    // Valid JSON is not enough: a stored array such as [1] parses but counts as unreadable.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Reads each row's JSON with `read`; the ids of the rows that do not read are collected.
template<typename Read>
auto readRows(QSqlQuery &query, Read read, QStringList &unreadable)
{
    // The query must select the id first and the JSON second; the id is still needed when the JSON
    // is of no use.
    QList<std::invoke_result_t<Read, const QJsonObject &>> records;
    while (query.next()) {
        const auto object = objectIn(query.value(1));
        try {
            if (object) {
                records.append(read(*object));
                // Skips the line that collects the id. Text that is no object and an exception
                // from `read` both end up there, so one bad row does not fail the whole read.
                continue;
            }
        } catch (const std::exception &) {
        }
        unreadable.append(query.value(0).toString());
    }
    return records;
}

// Runs `statements` in one transaction; nothing of it stays when one fails.
void inTransaction(SqliteConnection &db, const std::function<void()> &statements)
{
    // Takes the write lock at the start, so a lock held elsewhere shows before any statement has
    // run and not halfway through.
    db.exec("BEGIN IMMEDIATE");
    try {
        statements();
        // Inside the try, so a commit that fails is rolled back too and leaves no transaction open
        // for the next job.
        db.exec("COMMIT");
    } catch (...) {
        try {
            db.exec("ROLLBACK");
        } catch (const CollabStoreException &) {
            // SQLite has already rolled back after a full disk or an I/O error.
        }
        // The caller gets the first error, not the one a failed rollback may have raised.
        throw;
    }
}

// Runs one statement over each id.
void forEachId(SqliteConnection &db, const char *sql, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    SqliteStatement statement = db.prepare(sql);
    for (const QString &id : ids) {
        const QByteArray key = id.toUtf8();
        statement.bind(1, key);
        statement.run();
    }
}

void insertMessages(SqliteConnection &db, const QList<Message> &messages)
{
    if (messages.isEmpty())
        return;
    // A row with the same id is replaced, so saving a message again updates it; if a list holds an
    // id twice, the later one stays.
    SqliteStatement insert = db.prepare(
        "INSERT OR REPLACE INTO messages(id, conversation_id, seq, json) VALUES(?, ?, ?, ?)");
    for (const Message &message : messages) {
        const QByteArray id = message.id.toUtf8();
        const QByteArray conversationId = message.conversationId.toUtf8();
        const QByteArray json = message.toJson().toJson();
        insert.bind(1, id);
        insert.bind(2, conversationId);
        insert.bind(3, message.seq);
        insert.bind(4, json);
        insert.run();
    }
}

void insertConversations(SqliteConnection &db, const QList<Conversation> &conversations)
{
    if (conversations.isEmpty())
        return;
    SqliteStatement insert =
        db.prepare("INSERT OR REPLACE INTO conversations(id, json) VALUES(?, ?)");
    for (const Conversation &conversation : conversations) {
        const QByteArray id = conversation.id.toUtf8();
        const QByteArray json = conversation.toJson().toJson();
        insert.bind(1, id);
        insert.bind(2, json);
        insert.run();
    }
}

void setValue(SqliteConnection &db, const QString &key, const QString &value)
{
    SqliteStatement insert = db.prepare("INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)");
    const QByteArray keyText = key.toUtf8();
    const QByteArray valueText = value.toUtf8();
    insert.bind(1, keyText);
    insert.bind(2, valueText);
    insert.run();
}

// The opener given to CacheWriter, so it runs on the writer thread, before the first job and again
// after the connection was dropped.
std::unique_ptr<SqliteConnection> openWriter(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto db = std::make_unique<SqliteConnection>(path);
    // With a write-ahead log the reader can go on reading while the writer commits.
    db->exec("PRAGMA journal_mode=WAL");
    // In this mode a commit does not wait for the disk: a power loss can take the latest commits
    // but does not damage the file. saveOutbox() raises the level for its own commit.
    db->exec("PRAGMA synchronous=NORMAL");
    const qint64 found = db->integer("PRAGMA user_version");
    if (found == schemaVersion)
        return db;
    // SQLite gives 0 for a new file. Any other number belongs to a layout this code does not know,
    // and the file is left as it is.
    if (found != 0)
        throw CollabStoreException(QStringLiteral("Unknown cache version %1.").arg(found));
    // Tables and version are committed together: after a crash in between, the file still says 0
    // and has no tables, so the next open starts over.
    inTransaction(*db, [&] {
        for (const char *statement : schema)
            db->exec(statement);
        db->exec(
            QByteArray("PRAGMA user_version=" + QByteArray::number(schemaVersion)).constData());
    });
    return db;
}

} // namespace

QString defaultCollabStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/collab-cache.sqlite");
}

SqliteCollabStore::SqliteCollabStore(PathFunction path, WriteSetup beforeEachWrite)
    : m_path(std::move(path))
    , m_beforeEachWrite(std::move(beforeEachWrite))
{
    // Qt's connection names are shared by the whole process, and adding a name again replaces the
    // connection under it. The first store gets "collab-cache-1", the second "collab-cache-2".
    static std::atomic<int> stores{0};
    m_connectionName = QStringLiteral("collab-cache-%1").arg(++stores);
}

// Closes only the reader. The writer may be shared with other stores and ends when its last holder
// lets go.
SqliteCollabStore::~SqliteCollabStore()
{
    closeReader();
}

// Gives the reading connection, ready to see every earlier write. Each read method calls it first;
// it can suspend, so the state is checked again after the wait.
QCoro::Task<QSqlDatabase> SqliteCollabStore::database()
{
    if (m_openFailure)
        throw CollabStoreException(*m_openFailure);
    // The flag is taken and cleared in one go, so one removed file closes the reader once. Left
    // open, it would go on reading the deleted file.
    if (std::exchange(*m_readerStale, false))
        closeReader();
    // A read sees every write handed over before it, by this store or another over the file.
    if (writer().busy() && m_readerOpen) {
        // Needed only for an open reader: without one, the empty write below queues behind the
        // same jobs and waits for them anyway.
        auto settling = writer().settled();
        co_await std::move(settling);
    }
    if (!m_readerOpen) {
        // The writer opens the file first: it makes the schema of a new one.
        auto opening = written([](SqliteConnection &) {});
        co_await std::move(opening);
        // Another read may have gone through here during the wait and either failed to open the
        // reader or opened it already.
        if (m_openFailure)
            throw CollabStoreException(*m_openFailure);
        if (!m_readerOpen) {
            try {
                openReader();
            } catch (const CollabStoreException &error) {
                // Later reads fail at once with this text instead of trying again. Closing also
                // removes the connection name that openReader() may have added before it failed.
                m_openFailure = QString::fromStdString(error.what());
                closeReader();
                throw;
            }
        }
    }
    // The `false` keeps Qt from opening the connection by itself, which would bypass the set-up in
    // openReader().
    co_return QSqlDatabase::database(m_connectionName, false);
}

void SqliteCollabStore::openReader()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw CollabStoreException(QStringLiteral("The SQLite driver is not available."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path());
    // In milliseconds: a read that meets a lock retries for up to five seconds before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        fail(QStringLiteral("Opening ") + m_path(), db.lastError());
    // Checkpoints are the writer's: a read never waits on one.
    QSqlQuery pragma = prepared(db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    run(pragma);
    // Set last, so a failure in any step above leaves the reader marked as closed.
    m_readerOpen = true;
}

// Can be called in any state: without a connection under the name it only clears the flag.
void SqliteCollabStore::closeReader()
{
    m_readerOpen = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The handle lives in its own block because Qt wants no copy of the connection left when
        // its name is removed.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// The way of every write to the writer thread. The closure runs later and on another thread, so
// callers capture their data by value.
QCoro::Task<void> SqliteCollabStore::written(std::function<void(SqliteConnection &)> statements)
{
    if (m_beforeEachWrite) {
        // The set-up runs in the same job, right before the statements and outside their
        // transaction. The capture copies the old `statements` before the new closure replaces it.
        statements = [setup = m_beforeEachWrite, statements](SqliteConnection &db) {
            setup(db);
            statements(db);
        };
    }
    // Held apart from the store, since the result may arrive after the store is gone; nothing of
    // `this` is used after the await.
    const std::shared_ptr<bool> readerStale = m_readerStale;
    auto writing = writer().run(std::move(statements));
    try {
        co_await std::move(writing);
    } catch (const CacheFileRemovedException &) {
        *readerStale = true;
        throw;
    }
}

// The path is asked for on each call, so when it changes the next write goes to the writer of the
// new file.
CacheWriter &SqliteCollabStore::writer()
{
    const QString path = m_path();
    if (!m_writer || path != m_writerPath) {
        m_writer = CacheWriter::of(path, openWriter);
        m_writerPath = path;
    }
    return *m_writer;
}

// A table name cannot be bound, so it is put into the text; the callers pass literals. With no ids
// nothing is handed over, so a read without bad rows costs no write.
QCoro::Task<void> SqliteCollabStore::deleteRows(const char *table, QStringList ids)
{
    if (ids.isEmpty())
        co_return;
    const QByteArray sql = QByteArray("DELETE FROM ") + table + " WHERE id = ?";
    auto deleting = written([sql, ids = std::move(ids)](SqliteConnection &db) {
        inTransaction(db, [&] { forEachId(db, sql.constData(), ids); });
    });
    co_await std::move(deleting);
}

QCoro::Task<void> SqliteCollabStore::saveConversations(QList<Conversation> conversations)
{
    return written([conversations = std::move(conversations)](SqliteConnection &db) {
        inTransaction(db, [&] { insertConversations(db, conversations); });
    });
}

QCoro::Task<void> SqliteCollabStore::deleteConversation(QString id)
{
    return written([id = std::move(id)](SqliteConnection &db) {
        // One transaction for both tables, so no messages are left behind without their
        // conversation.
        inTransaction(db, [&] {
            const QStringList ids{id};
            forEachId(db, "DELETE FROM conversations WHERE id = ?", ids);
            forEachId(db, "DELETE FROM messages WHERE conversation_id = ?", ids);
        });
    });
}

QCoro::Task<void> SqliteCollabStore::saveMessages(QList<Message> messages)
{
    return written([messages = std::move(messages)](SqliteConnection &db) {
        inTransaction(db, [&] { insertMessages(db, messages); });
    });
}

QCoro::Task<void> SqliteCollabStore::saveChanges(ChatCacheWrite changes)
{
    return written([changes = std::move(changes)](SqliteConnection &db) {
        // Overrides the part-by-part form of the base class: if one statement fails, none of the
        // changes stay, and a message cannot appear without its outbox row going.
        inTransaction(db, [&] {
            insertMessages(db, changes.messages);
            insertConversations(db, changes.conversations);
            forEachId(db, "DELETE FROM outbox WHERE id = ?", changes.removedOutbox);
            for (const auto &[key, value] : changes.values)
                setValue(db, key, value);
        });
    });
}

// With seq 1 to 60 stored, `beforeSeq` 50 and `limit` 20 give 49 down to 30; without `beforeSeq`
// they give 60 down to 41.
QCoro::Task<QList<Message>> SqliteCollabStore::messages(QString conversationId, int limit,
                                                        std::optional<qint64> beforeSeq)
{
    auto opening = database();
    QSqlDatabase db = co_await std::move(opening);
    QSqlQuery query = prepared(
        db, beforeSeq ? QStringLiteral("SELECT id, json FROM messages WHERE conversation_id = ? "
                                       "AND seq < ? ORDER BY seq DESC LIMIT ?")
                      : QStringLiteral("SELECT id, json FROM messages WHERE conversation_id = ? "
                                       "ORDER BY seq DESC LIMIT ?"));
    query.addBindValue(conversationId);
    if (beforeSeq)
        query.addBindValue(*beforeSeq);
    // Values are bound in the order of the question marks, so the limit comes last in both forms.
    query.addBindValue(limit);
    run(query);
    // Unreadable rows count towards the limit, are left out of the answer and then deleted: with
    // 20 rows of which 2 do not read, the caller gets 18.
    QStringList unreadable;
    const QList<Message> found = readRows(query, &Message::fromJson, unreadable);
    // Ends the select before the wait, so it does not hold its view of the file open while the
    // writer deletes.
    query.finish();
    auto deleting = deleteRows("messages", unreadable);
    co_await std::move(deleting);
    co_return found;
}

// Both ends of the range are included: with 10 to 20 and the id of 12 kept, 10, 11 and 13 to 20
// go. An empty `keepIds` clears the range.
QCoro::Task<void> SqliteCollabStore::pruneMessages(QString conversationId, qint64 firstSeq,
                                                   QSet<QString> keepIds, qint64 lastSeq)
{
    return written([conversationId = conversationId.toUtf8(), firstSeq,
                    keepIds = std::move(keepIds), lastSeq](SqliteConnection &db) {
        inTransaction(db, [&] {
            SqliteStatement inRange = db.prepare("SELECT id FROM messages WHERE "
                                                 "conversation_id = ? AND seq >= ? AND seq <= ?");
            inRange.bind(1, conversationId);
            inRange.bind(2, firstSeq);
            inRange.bind(3, lastSeq);
            // The ids are collected first and deleted afterwards, so the table is not changed
            // while the select steps through it. The shared transaction keeps both on the same
            // state.
            QStringList doomed;
            while (inRange.step()) {
                const QString id = QString::fromUtf8(inRange.text(0));
                if (!keepIds.contains(id))
                    doomed.append(id);
            }
            inRange.reset();
            forEachId(db, "DELETE FROM messages WHERE id = ?", doomed);
        });
    });
}

QCoro::Task<void> SqliteCollabStore::saveOutbox(OutboxEntry entry)
{
    return written([entry = std::move(entry)](SqliteConnection &db) {
        // The user's unsent words: this commit reaches the disk before the entry shows as queued.
        db.exec("PRAGMA synchronous=FULL");
        // No transaction here: SQLite does not change the synchronous level inside one, and the
        // single insert commits by itself. The block also ends the statement before the level is
        // set back.
        try {
            SqliteStatement insert =
                db.prepare("INSERT OR REPLACE INTO outbox(id, created_at, json) VALUES(?, ?, ?)");
            const QByteArray id = entry.clientMessageId.toUtf8();
            const QByteArray json = entry.toJson().toJson();
            insert.bind(1, id);
            insert.bind(2, entry.createdAt.millis());
            insert.bind(3, json);
            insert.run();
        } catch (...) {
            // The connection is shared by all later jobs, so the level is set back on failure too;
            // otherwise each of them would wait for the disk.
            db.exec("PRAGMA synchronous=NORMAL");
            throw;
        }
        db.exec("PRAGMA synchronous=NORMAL");
    });
}

QCoro::Task<void> SqliteCollabStore::removeOutbox(QString clientMessageId)
{
    return written([ids = QStringList{clientMessageId}](SqliteConnection &db) {
        forEachId(db, "DELETE FROM outbox WHERE id = ?", ids);
    });
}

QCoro::Task<void> SqliteCollabStore::saveTransfer(QString id, OrderedJsonObject transfer)
{
    return written([id = id.toUtf8(), transfer = std::move(transfer)](SqliteConnection &db) {
        SqliteStatement insert =
            db.prepare("INSERT OR REPLACE INTO transfers(id, json) VALUES(?, ?)");
        const QByteArray json = transfer.toJson();
        insert.bind(1, id);
        insert.bind(2, json);
        insert.run();
    });
}

QCoro::Task<void> SqliteCollabStore::removeTransfer(QString id)
{
    return written([ids = QStringList{id}](SqliteConnection &db) {
        forEachId(db, "DELETE FROM transfers WHERE id = ?", ids);
    });
}

QCoro::Task<void> SqliteCollabStore::write(QString key, std::optional<QString> value)
{
    return written([key = std::move(key), value = std::move(value)](SqliteConnection &db) {
        // Removing a key that is not there changes nothing and is no error.
        if (value)
            setValue(db, key, *value);
        else
            forEachId(db, "DELETE FROM kv WHERE key = ?", {key});
    });
}

QCoro::Task<std::optional<QString>> SqliteCollabStore::read(QString key)
{
    auto opening = database();
    QSqlDatabase db = co_await std::move(opening);
    QSqlQuery query = prepared(db, QStringLiteral("SELECT value, typeof(value) FROM kv WHERE "
                                                  "key = ?"));
    query.addBindValue(key);
    run(query);
    if (!query.next())
        co_return std::nullopt;
    // A TEXT column turns numbers into text but keeps a blob as a blob, so the stored type is
    // asked for rather than taken from the table.
    if (query.value(1).toString() != u"text")
        throw CollabStoreException(QStringLiteral("The value of %1 is not text.").arg(key));
    co_return query.value(0).toString();
}

QCoro::Task<QList<Conversation>> SqliteCollabStore::conversations()
{
    auto opening = database();
    QSqlDatabase db = co_await std::move(opening);
    QSqlQuery query = prepared(db, QStringLiteral("SELECT id, json FROM conversations"));
    run(query);
    QStringList unreadable;
    QList<Conversation> found = readRows(query, &Conversation::fromJson, unreadable);
    query.finish();
    auto deleting = deleteRows("conversations", unreadable);
    co_await std::move(deleting);
    // The update time is only inside the JSON, so the order is made here and not in the query.
    // Conversations with equal times keep the order in which the rows came.
    std::stable_sort(found.begin(), found.end(), [](const Conversation &a, const Conversation &b) {
        return a.updatedAt > b.updatedAt;
    });
    co_return found;
}

QCoro::Task<QList<OutboxEntry>> SqliteCollabStore::outbox()
{
    auto opening = database();
    QSqlDatabase db = co_await std::move(opening);
    QSqlQuery query =
        prepared(db, QStringLiteral("SELECT id, json FROM outbox ORDER BY created_at ASC"));
    run(query);
    QStringList unreadable;
    // Rows that do not read are left out but stay in the table, unlike in messages() and
    // conversations(): they hold what the user has not sent yet.
    co_return readRows(query, &OutboxEntry::fromJson, unreadable);
}

QCoro::Task<QList<QJsonObject>> SqliteCollabStore::transfers()
{
    auto opening = database();
    QSqlDatabase db = co_await std::move(opening);
    QSqlQuery query = prepared(db, QStringLiteral("SELECT id, json FROM transfers"));
    run(query);
    QStringList unreadable;
    // The object is passed on as stored, so a row is left out only when its text is no JSON
    // object; such rows are not deleted here either.
    co_return readRows(
        query, [](const QJsonObject &json) { return json; }, unreadable);
}

QCoro::Task<void> SqliteCollabStore::clearChatCache()
{
    return written([](SqliteConnection &db) {
        inTransaction(db, [&] {
            db.exec("DELETE FROM conversations");
            db.exec("DELETE FROM messages");
        });
    });
}

QCoro::Task<void> SqliteCollabStore::wipe()
{
    // Also after a failed open or close: the chat must not stay on the disk after sign-out.
    m_openFailure.reset();
    closeReader();
    // Queued behind the writes already handed over, so none of them is still running when the
    // files go. It also clears the writer's own remembered failures.
    auto closing = writer().close();
    co_await std::move(closing);
    const QString path = m_path();
    QStringList left;
    // The files SQLite keeps beside the database can hold chat text too: recent writes may be only
    // in the log.
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString file = path + suffix;
        // A file that is not there counts as deleted. One that cannot be removed is noted and the
        // loop goes on, so the others are still deleted before the failure is reported.
        if (QFile::exists(file) && !QFile::remove(file))
            left.append(file);
    }
    if (!left.isEmpty())
        throw CollabStoreException(QStringLiteral("Could not delete ") + left.join(u", "));
}

} // namespace halvestra
