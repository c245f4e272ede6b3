/*
 * Wraps one SQLite handle and its prepared statements; a failed open, prepare, bind or step
 * becomes a CollabStoreException. Each statement keeps a reference to the connection that prepared
 * it, to report errors through it, so the connection must outlive its use. A caller binds, steps
 * and resets before binding again, or lets run() do the last two. In WAL mode each commit reports
 * the log's page count through a hook, and a complete checkpoint sets that count back to zero.
 */
#include "features/chat/store/sqlite_connection.h"

#include "features/chat/store/collab_store.h"

#include <sqlite3.h>

#include <utility>

namespace halvestra {

namespace {

// `pages` is the connection's m_walPages. Another result than SQLITE_OK would make the committing
// statement report an error although the commit stands.
int countWalPages(void *pages, sqlite3 *, const char *, int count)
{
    *static_cast<int *>(pages) = count;
    return SQLITE_OK;
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path)
{
    const QByteArray file = path.toUtf8();
    // NOMUTEX leaves out SQLite's lock on the handle, so two threads must not use the connection
    // or its statements at the same time.
    const int opened =
        sqlite3_open_v2(file.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // The message is read before the close frees the handle; the handle is null when SQLite
        // could not allocate it. The close is needed here because a throwing constructor never
        // reaches the destructor.
        const QString message =
            QStringLiteral("Opening %1: %2")
                .arg(path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(opened)));
        sqlite3_close(m_db);
        throw CollabStoreException(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // The hook replaces SQLite's own automatic checkpoint; the writer checkpoints by itself.
    sqlite3_wal_hook(m_db, countWalPages, &m_walPages);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

void SqliteConnection::fail(const char *what) const
{
    throw CollabStoreException(QString::fromUtf8(what) + QStringLiteral(": ") +
                               QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqliteConnection::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

SqliteStatement SqliteConnection::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
        fail(sql);
    // The statement keeps the `sql` pointer for its error messages, so that text must outlive it.
    return SqliteStatement(*this, statement, sql);
}

qint64 SqliteConnection::integer(const char *sql)
{
    SqliteStatement statement = prepare(sql);
    // The value is read as text and parsed; no row or a NULL gives 0.
    return statement.step() ? QByteArray(statement.text(0)).toLongLong() : 0;
}

bool SqliteConnection::fileMoved() const
{
    int moved = 0;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

// A passive run may succeed with only part of the log copied: with 120 pages logged and 80 copied,
// m_walPages keeps its value.
void SqliteConnection::checkpoint(bool truncate)
{
    int logged = 0;
    int copied = 0;
    const int done = sqlite3_wal_checkpoint_v2(
        m_db, nullptr, truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, &logged,
        &copied);
    // A reader in the way is no failure: the next checkpoint copies the rest.
    if (done == SQLITE_OK && copied == logged)
        m_walPages = 0;
}

SqliteStatement::SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement,
                                 const char *sql)
    : m_connection(connection)
    , m_statement(statement)
    , m_sql(sql)
{}

// The moved-from statement holds null, which sqlite3_finalize ignores, so the handle is finalized
// once.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(other.m_connection)
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_sql(other.m_sql)
{}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, QByteArrayView utf8)
{
    // SQLITE_STATIC makes SQLite keep the pointer without copying. A view whose data is null binds
    // NULL, not empty text.
    if (sqlite3_bind_text(m_statement, index, utf8.data(), int(utf8.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        m_connection.fail(m_sql);
}

void SqliteStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_connection.fail(m_sql);
}

bool SqliteStatement::step()
{
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped == SQLITE_DONE)
        return false;
    m_connection.fail(m_sql);
}

void SqliteStatement::run()
{
    try {
        step();
    } catch (...) {
        // The exception already holds its copy of SQLite's message, so the reset cannot lose it.
        reset();
        throw;
    }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QByteArray SqliteStatement::text(int column) const
{
    // The text is fetched before its size, since fetching may convert the value to UTF-8 and
    // change the byte count.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
}

} // namespace halvestra
