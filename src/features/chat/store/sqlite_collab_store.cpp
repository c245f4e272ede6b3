#include "features/chat/store/sqlite_collab_store.h"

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

const char *const schema[] = {
    "CREATE TABLE conversations(id TEXT PRIMARY KEY, json TEXT NOT NULL)",
    "CREATE TABLE messages(id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, "
    "seq INTEGER NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX messages_by_conversation ON messages(conversation_id, seq)",
    "CREATE TABLE outbox(id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, json TEXT NOT NULL)",
    "CREATE TABLE transfers(id TEXT PRIMARY KEY, json TEXT NOT NULL)",
    "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};
constexpr int schemaVersion = 1;

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw CollabStoreException(what + QStringLiteral(": ") + error.text());
}

QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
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

void run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = prepared(db, sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    run(query);
}

QString textOf(const OrderedJsonObject &json)
{
    return QString::fromUtf8(json.toJson());
}

// The JSON object of a stored text, or none when the text is not one.
std::optional<QJsonObject> objectIn(const QVariant &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Reads each row's JSON with `read`; the ids of the rows that do not read are collected.
template<typename Read>
auto readRows(QSqlQuery &query, Read read, QStringList &unreadable)
{
    QList<std::invoke_result_t<Read, const QJsonObject &>> records;
    while (query.next()) {
        const auto object = objectIn(query.value(1));
        try {
            if (object) {
                records.append(read(*object));
                continue;
            }
        } catch (const std::exception &) {
        }
        unreadable.append(query.value(0).toString());
    }
    return records;
}

void insertMessages(QSqlDatabase &db, const QList<Message> &messages)
{
    if (messages.isEmpty())
        return;
    QSqlQuery insert = prepared(db, QStringLiteral("INSERT OR REPLACE INTO messages(id, "
                                                   "conversation_id, seq, json) VALUES(?, ?, ?, "
                                                   "?)"));
    for (const Message &message : messages) {
        insert.bindValue(0, message.id);
        insert.bindValue(1, message.conversationId);
        insert.bindValue(2, message.seq);
        insert.bindValue(3, textOf(message.toJson()));
        run(insert);
    }
}

void insertConversations(QSqlDatabase &db, const QList<Conversation> &conversations)
{
    if (conversations.isEmpty())
        return;
    QSqlQuery insert =
        prepared(db, QStringLiteral("INSERT OR REPLACE INTO conversations(id, json) VALUES(?, ?)"));
    for (const Conversation &conversation : conversations) {
        insert.bindValue(0, conversation.id);
        insert.bindValue(1, textOf(conversation.toJson()));
        run(insert);
    }
}

} // namespace

QString defaultCollabStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/collab-cache.sqlite");
}

SqliteCollabStore::SqliteCollabStore(PathFunction path)
    : m_path(std::move(path))
{
    static std::atomic<int> stores{0};
    m_connectionName = QStringLiteral("collab-cache-%1").arg(++stores);
}

SqliteCollabStore::~SqliteCollabStore()
{
    close();
}

QSqlDatabase SqliteCollabStore::database()
{
    if (m_openFailure)
        throw CollabStoreException(*m_openFailure);
    if (!m_open) {
        try {
            open();
        } catch (const CollabStoreException &error) {
            m_openFailure = QString::fromStdString(error.what());
            close();
            throw;
        }
        m_open = true;
    }
    return QSqlDatabase::database(m_connectionName, false);
}

void SqliteCollabStore::open()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw CollabStoreException(QStringLiteral("The SQLite driver is not available."));
    const QString path = m_path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        fail(QStringLiteral("Opening ") + path, db.lastError());
    run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    QSqlQuery version = prepared(db, QStringLiteral("PRAGMA user_version"));
    run(version);
    const int found = version.next() ? version.value(0).toInt() : 0;
    version.finish();
    if (found == schemaVersion)
        return;
    if (found != 0)
        throw CollabStoreException(QStringLiteral("Unknown cache version %1.").arg(found));
    inTransaction([](QSqlDatabase &db) {
        for (const char *statement : schema)
            run(db, QString::fromLatin1(statement));
        run(db, QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    });
}

void SqliteCollabStore::close()
{
    m_open = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqliteCollabStore::inTransaction(const std::function<void(QSqlDatabase &)> &statements)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        fail(QStringLiteral("BEGIN"), db.lastError());
    try {
        statements(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        fail(QStringLiteral("COMMIT"), error);
    }
}

void SqliteCollabStore::deleteRows(const char *table, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    inTransaction([&](QSqlDatabase &db) {
        QSqlQuery remove =
            prepared(db, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(table)));
        for (const QString &id : ids) {
            remove.bindValue(0, id);
            run(remove);
        }
    });
}

QCoro::Task<void> SqliteCollabStore::saveConversations(QList<Conversation> conversations)
{
    database();
    inTransaction([&](QSqlDatabase &db) { insertConversations(db, conversations); });
    co_return;
}

QCoro::Task<void> SqliteCollabStore::deleteConversation(QString id)
{
    QSqlDatabase db = database();
    run(db, QStringLiteral("DELETE FROM conversations WHERE id = ?"), {id});
    run(db, QStringLiteral("DELETE FROM messages WHERE conversation_id = ?"), {id});
    co_return;
}

QCoro::Task<void> SqliteCollabStore::saveMessages(QList<Message> messages)
{
    database();
    inTransaction([&](QSqlDatabase &db) { insertMessages(db, messages); });
    co_return;
}

QCoro::Task<void> SqliteCollabStore::saveChanges(ChatCacheWrite changes)
{
    database();
    inTransaction([&](QSqlDatabase &db) {
        insertMessages(db, changes.messages);
        insertConversations(db, changes.conversations);
        if (!changes.removedOutbox.isEmpty()) {
            QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM outbox WHERE id = ?"));
            for (const QString &id : std::as_const(changes.removedOutbox)) {
                remove.bindValue(0, id);
                run(remove);
            }
        }
        for (const auto &[key, value] : std::as_const(changes.values))
            run(db, QStringLiteral("INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)"),
                {key, value});
    });
    co_return;
}

QCoro::Task<QList<Message>> SqliteCollabStore::messages(QString conversationId, int limit,
                                                        std::optional<qint64> beforeSeq)
{
    QSqlDatabase db = database();
    QSqlQuery query = prepared(
        db, beforeSeq ? QStringLiteral("SELECT id, json FROM messages WHERE conversation_id = ? "
                                       "AND seq < ? ORDER BY seq DESC LIMIT ?")
                      : QStringLiteral("SELECT id, json FROM messages WHERE conversation_id = ? "
                                       "ORDER BY seq DESC LIMIT ?"));
    query.addBindValue(conversationId);
    if (beforeSeq)
        query.addBindValue(*beforeSeq);
    query.addBindValue(limit);
    run(query);
    QStringList unreadable;
    const QList<Message> found = readRows(query, &Message::fromJson, unreadable);
    query.finish();
    deleteRows("messages", unreadable);
    co_return found;
}

QCoro::Task<void> SqliteCollabStore::pruneMessages(QString conversationId, qint64 firstSeq,
                                                   QSet<QString> keepIds, qint64 lastSeq)
{
    database();
    inTransaction([&](QSqlDatabase &db) {
        QSqlQuery inRange = prepared(db, QStringLiteral("SELECT id FROM messages WHERE "
                                                        "conversation_id = ? AND seq >= ? AND "
                                                        "seq <= ?"));
        inRange.addBindValue(conversationId);
        inRange.addBindValue(firstSeq);
        inRange.addBindValue(lastSeq);
        run(inRange);
        QStringList doomed;
        while (inRange.next()) {
            const QString id = inRange.value(0).toString();
            if (!keepIds.contains(id))
                doomed.append(id);
        }
        inRange.finish();
        QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM messages WHERE id = ?"));
        for (const QString &id : doomed) {
            remove.bindValue(0, id);
            run(remove);
        }
    });
    co_return;
}

QCoro::Task<void> SqliteCollabStore::saveOutbox(OutboxEntry entry)
{
    QSqlDatabase db = database();
    // The user's unsent words: this commit reaches the disk before the entry shows as queued.
    run(db, QStringLiteral("PRAGMA synchronous=FULL"));
    try {
        run(db,
            QStringLiteral("INSERT OR REPLACE INTO outbox(id, created_at, json) VALUES(?, ?, ?)"),
            {entry.clientMessageId, entry.createdAt.millis(), textOf(entry.toJson())});
    } catch (...) {
        run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        throw;
    }
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    co_return;
}

QCoro::Task<void> SqliteCollabStore::removeOutbox(QString clientMessageId)
{
    QSqlDatabase db = database();
    run(db, QStringLiteral("DELETE FROM outbox WHERE id = ?"), {clientMessageId});
    co_return;
}

QCoro::Task<void> SqliteCollabStore::saveTransfer(QString id, OrderedJsonObject transfer)
{
    QSqlDatabase db = database();
    run(db, QStringLiteral("INSERT OR REPLACE INTO transfers(id, json) VALUES(?, ?)"),
        {id, QString::fromUtf8(transfer.toJson())});
    co_return;
}

QCoro::Task<void> SqliteCollabStore::removeTransfer(QString id)
{
    QSqlDatabase db = database();
    run(db, QStringLiteral("DELETE FROM transfers WHERE id = ?"), {id});
    co_return;
}

QCoro::Task<void> SqliteCollabStore::write(QString key, std::optional<QString> value)
{
    QSqlDatabase db = database();
    if (value)
        run(db, QStringLiteral("INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)"),
            {key, *value});
    else
        run(db, QStringLiteral("DELETE FROM kv WHERE key = ?"), {key});
    co_return;
}

QCoro::Task<std::optional<QString>> SqliteCollabStore::read(QString key)
{
    QSqlDatabase db = database();
    QSqlQuery query = prepared(db, QStringLiteral("SELECT value, typeof(value) FROM kv WHERE "
                                                  "key = ?"));
    query.addBindValue(key);
    run(query);
    if (!query.next())
        co_return std::nullopt;
    if (query.value(1).toString() != u"text")
        throw CollabStoreException(QStringLiteral("The value of %1 is not text.").arg(key));
    co_return query.value(0).toString();
}

QCoro::Task<QList<Conversation>> SqliteCollabStore::conversations()
{
    QSqlDatabase db = database();
    QSqlQuery query = prepared(db, QStringLiteral("SELECT id, json FROM conversations"));
    run(query);
    QStringList unreadable;
    QList<Conversation> found = readRows(query, &Conversation::fromJson, unreadable);
    query.finish();
    deleteRows("conversations", unreadable);
    std::stable_sort(found.begin(), found.end(), [](const Conversation &a, const Conversation &b) {
        return a.updatedAt > b.updatedAt;
    });
    co_return found;
}

QCoro::Task<QList<OutboxEntry>> SqliteCollabStore::outbox()
{
    QSqlDatabase db = database();
    QSqlQuery query =
        prepared(db, QStringLiteral("SELECT id, json FROM outbox ORDER BY created_at ASC"));
    run(query);
    QStringList unreadable;
    co_return readRows(query, &OutboxEntry::fromJson, unreadable);
}

QCoro::Task<QList<QJsonObject>> SqliteCollabStore::transfers()
{
    QSqlDatabase db = database();
    QSqlQuery query = prepared(db, QStringLiteral("SELECT id, json FROM transfers"));
    run(query);
    QStringList unreadable;
    co_return readRows(
        query, [](const QJsonObject &json) { return json; }, unreadable);
}

QCoro::Task<void> SqliteCollabStore::clearChatCache()
{
    database();
    inTransaction([](QSqlDatabase &db) {
        run(db, QStringLiteral("DELETE FROM conversations"));
        run(db, QStringLiteral("DELETE FROM messages"));
    });
    co_return;
}

QCoro::Task<void> SqliteCollabStore::wipe()
{
    // Also after a failed open or close: the chat must not stay on the disk after sign-out.
    m_openFailure.reset();
    close();
    const QString path = m_path();
    QStringList left;
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString file = path + suffix;
        if (QFile::exists(file) && !QFile::remove(file))
            left.append(file);
    }
    if (!left.isEmpty())
        throw CollabStoreException(QStringLiteral("Could not delete ") + left.join(u", "));
    co_return;
}

} // namespace halvestra
