/*
 * Turns sync pages or event-stream bytes into a list of event objects and passes both to one store
 * step, which writes them to SQLite in a single transaction. The constructor starts from a new
 * database file, creates the schema and prepares three insert statements, which are rebound for
 * each row until the destructor finalizes them. Conversation objects stay in memory between
 * batches, so a batch updates them there and writes each changed one back once. A failed open,
 * prepare, exec or step is thrown as std::runtime_error.
 */
#include "plain_reference.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <sqlite3.h>

#include <stdexcept>

struct PlainReference::Rows
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *message = nullptr;
    sqlite3_stmt *conversation = nullptr;
    sqlite3_stmt *value = nullptr;
    // The current conversation objects by id. The store step raises the unread count here and does
    // not read it back from the database.
    QHash<QString, QJsonObject> conversations;
};

namespace {

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

void bindText(sqlite3_stmt *statement, int index, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries that are gone before
    // the statement is stepped.
    sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void step(sqlite3 *db, sqlite3_stmt *statement)
{
    // The statements stepped here are inserts, which return no rows, so SQLITE_DONE is the only
    // success.
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Without the reset, the next bind on this statement would be refused.
    sqlite3_reset(statement);
}

} // namespace

PlainReference::PlainReference(const QString &path, const QList<QJsonObject> &conversations)
    : m_rows(new Rows)
{
    // The benchmark opens the same path twice, and CREATE TABLE would fail on a file left by the
    // first run. The WAL side files belong to the old database and go with it.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    if (sqlite3_open(path.toUtf8().constData(), &m_rows->db) != SQLITE_OK)
        throw std::runtime_error("cannot open the reference file");
    exec(m_rows->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE conversations(id TEXT PRIMARY KEY, json TEXT NOT NULL);"
                     "CREATE TABLE messages(id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, "
                     "seq INTEGER NOT NULL, json TEXT NOT NULL);"
                     "CREATE INDEX messages_by_conversation ON messages(conversation_id, seq);"
                     "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    m_rows->message = prepare(m_rows->db, "INSERT OR REPLACE INTO messages(id, conversation_id, "
                                          "seq, json) VALUES(?, ?, ?, ?)");
    m_rows->conversation =
        prepare(m_rows->db, "INSERT OR REPLACE INTO conversations(id, json) VALUES(?, ?)");
    m_rows->value = prepare(m_rows->db, "INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)");
    for (const QJsonObject &conversation : conversations)
        m_rows->conversations.insert(conversation.value(QStringLiteral("id")).toString(),
                                     conversation);
}

PlainReference::~PlainReference()
{
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    sqlite3_finalize(m_rows->message);
    sqlite3_finalize(m_rows->conversation);
    sqlite3_finalize(m_rows->value);
    sqlite3_close(m_rows->db);
    delete m_rows;
}

void PlainReference::applyPage(const QByteArray &body)
{
    const QJsonArray items =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("items")).toArray();
    QList<QJsonObject> events;
    events.reserve(items.size());
    for (const QJsonValue &item : items)
        events.append(item.toObject());
    store(events);
}

void PlainReference::applyFrames(const QByteArray &frames)
{
    QList<QJsonObject> events;
    qsizetype at = 0;
    while (at < frames.size()) {
        // A blank line ends a frame. Bytes after the last one are not parsed, so the caller has to
        // keep an incomplete frame for its next burst.
        const qsizetype end = frames.indexOf("\n\n", at);
        if (end < 0)
            break;
        for (const QByteArray &line : frames.mid(at, end - at).split('\n')) {
            // The prefix "data: " is six bytes long, hence mid(6). Each data line is parsed as a
            // complete JSON object and other lines are skipped.
            if (line.startsWith("data: "))
                events.append(QJsonDocument::fromJson(line.mid(6)).object());
        }
        at = end + 2;
    }
    store(events);
}

// The message rows, each changed conversation once with its last message and unread count, and
// the number, in one transaction.
void PlainReference::store(const QList<QJsonObject> &events)
{
    Rows &rows = *m_rows;
    exec(rows.db, "BEGIN");
    QSet<QString> changed;
    qint64 lastSeq = 0;
    for (const QJsonObject &event : events) {
        const QJsonObject message = event.value(QStringLiteral("message")).toObject();
        const QString conversationId = message.value(QStringLiteral("conversationId")).toString();
        const qint64 seq = message.value(QStringLiteral("seq")).toInteger();
        bindText(rows.message, 1, message.value(QStringLiteral("id")).toString().toUtf8());
        bindText(rows.message, 2, conversationId.toUtf8());
        sqlite3_bind_int64(rows.message, 3, seq);
        bindText(rows.message, 4, QJsonDocument(message).toJson(QJsonDocument::Compact));
        step(rows.db, rows.message);
        // An id that was not listed gets an empty object here, so its unread count starts at 0 and
        // becomes 1.
        QJsonObject &conversation = rows.conversations[conversationId];
        conversation.insert(QStringLiteral("lastSeq"), seq);
        conversation.insert(QStringLiteral("unread"),
                            conversation.value(QStringLiteral("unread")).toInteger() + 1);
        conversation.insert(
            QStringLiteral("lastMessage"),
            QJsonObject{{QStringLiteral("text"), message.value(QStringLiteral("text"))},
                        {QStringLiteral("createdAt"), message.value(QStringLiteral("createdAt"))}});
        changed.insert(conversationId);
        // This is the event's own number in the feed, not the message's seq used above. The
        // highest one in the batch is kept.
        lastSeq = std::max(lastSeq, event.value(QStringLiteral("seq")).toInteger());
    }
    // Three messages in one conversation raise its unread count by 3 but cost one row write here.
    for (const QString &id : std::as_const(changed)) {
        bindText(rows.conversation, 1, id.toUtf8());
        bindText(rows.conversation, 2,
                 QJsonDocument(rows.conversations.value(id)).toJson(QJsonDocument::Compact));
        step(rows.db, rows.conversation);
    }
    bindText(rows.value, 1, QByteArrayLiteral("chat.lastSeq"));
    bindText(rows.value, 2, QByteArray::number(lastSeq));
    step(rows.db, rows.value);
    exec(rows.db, "COMMIT");
}
