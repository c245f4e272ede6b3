#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

namespace halvestra {

class SqliteStatement;

// One SQLite connection through the C interface: text is bound as the UTF-8 it already is, with
// no detour through UTF-16. Every failure throws CollabStoreException with SQLite's message.
class SqliteConnection
{
public:
    // Opens (creating) the file.
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs statements that bind nothing and whose rows are not read.
    void exec(const char *sql);
    SqliteStatement prepare(const char *sql);
    // The first column of the first row of a statement that binds nothing.
    qint64 integer(const char *sql);
    // Pages the write-ahead log holds since its last reset, as the latest commit left it.
    int walPages() const { return m_walPages; }
    // The file was deleted or renamed since it was opened: what is written now is lost.
    bool fileMoved() const;
    // Copies the log into the file; `truncate` also empties the log, when no reader holds it.
    void checkpoint(bool truncate);

    [[noreturn]] void fail(const char *what) const;

private:
    sqlite3 *m_db = nullptr;
    int m_walPages = 0;
};

// A prepared statement; reset() makes it ready for the next row of bindings.
class SqliteStatement
{
public:
    SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement, const char *sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement &operator=(SqliteStatement &&) = delete;

    // Indexes count from 1, as in SQLite. The text must live until the statement is reset.
    void bind(int index, QByteArrayView utf8);
    void bind(int index, qint64 value);
    // True while a row is there to read.
    bool step();
    // Runs a statement that returns no rows, then resets it.
    void run();
    void reset();
    QByteArray text(int column) const;

private:
    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
    const char *m_sql;
};

} // namespace halvestra
