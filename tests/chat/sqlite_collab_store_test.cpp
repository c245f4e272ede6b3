/*
 * Checks the SQLite cache of conversations, messages, outbox entries, transfers and single values,
 * both through the store's own calls and from outside with the sqlite3 tool on the same file. Each
 * test gets a new temporary folder, and the store creates the file at its first use. The tool
 * reads back raw rows, and it plants bad rows or triggers that make a write fail halfway. The
 * later tests cover the life of the file: failed opens, wipes, files left by a killed process, and
 * writes still pending when a store closes or another one opens.
 */
#include "features/chat/store/sqlite_collab_store.h"
#include "runtime/async/unawaited.h"
#include "runtime/json/ordered_json.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The empty suffix stands for the database file itself. The order here is also the order in which
// existing() reports.
const QStringList companions = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                QStringLiteral("-journal")};

// updatedAt must be a time that parses, since the result is dereferenced without a check.
Conversation conversation(const QString &id, const char *updatedAt)
{
    Conversation c;
    c.id = id;
    c.updatedAt = *ChatTime::parse(QString::fromLatin1(updatedAt));
    return c;
}

// Without an id the message is named after its place: conversation c1 and seq 7 give "c1-7".
// createdAt is seq seconds after the epoch, so a higher seq is also a later message.
Message message(const QString &conversationId, qint64 seq, const QString &id = {})
{
    Message m;
    m.id = id.isEmpty() ? QStringLiteral("%1-%2").arg(conversationId).arg(seq) : id;
    m.conversationId = conversationId;
    m.seq = seq;
    m.author = ActorRef{QStringLiteral("a"), QStringLiteral("Anna"), std::nullopt,
                        ActorKind::person, ActorState::active};
    m.text = QStringLiteral("message %1").arg(seq);
    m.createdAt = ChatTime::fromMicros(seq * 1000000);
    return m;
}

// The time is in microseconds, while the store's created_at column holds milliseconds: 3000 here
// becomes 3 there.
OutboxEntry entry(const QString &id, qint64 createdMicros)
{
    OutboxEntry e;
    e.clientMessageId = id;
    e.conversationId = QStringLiteral("c1");
    e.text = QStringLiteral("unsent ") + id;
    e.createdAt = ChatTime::fromMicros(createdMicros);
    return e;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QList<qint64> seqsOf(const QList<Message> &messages)
{
    QList<qint64> seqs;
    for (const Message &m : messages)
        seqs.append(m.seq);
    return seqs;
}

// Counts down with both ends included: range(29, 1) holds 29 numbers. It is empty if from is below
// downTo.
QList<qint64> range(qint64 from, qint64 downTo)
{
    QList<qint64> seqs;
    for (qint64 seq = from; seq >= downTo; --seq)
        seqs.append(seq);
    return seqs;
}

// The cache file on a temporary folder, looked at from outside with the sqlite3 tool.
class CollabStoreFile : public ::testing::Test
{
public:
    // Path and SQL go to the tool as separate arguments, with no shell between, so the SQL needs
    // no shell quoting. The call blocks until the tool exits, and trimmed() drops the newline
    // after the last row. The method is public because the case functions in WritersAndReaders
    // reach it through a reference to the fixture.
    QString sqlite3(const QString &sql)
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {path, sql});
        EXPECT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QStringList existing() const
    {
        QStringList files;
        for (const QString &suffix : companions) {
            if (QFile::exists(path + suffix))
                files.append(suffix.isEmpty() ? QStringLiteral("main") : suffix);
        }
        return files;
    }

    // The order of these fields matters: path is built from dir, and the store is destroyed first,
    // before the folder is removed.
    QTemporaryDir dir;
    // The "support" folder does not exist yet; a test that writes the file without the store has
    // to create it.
    QString path = dir.filePath(QStringLiteral("support/collab-cache.sqlite"));
    // The store gets a function and not the path itself. It captures this, so the fixture must
    // outlive the store.
    SqliteCollabStore store{[this] { return path; }};
};

} // namespace

TEST_F(CollabStoreFile, TheSchemaAsTheToolSeesIt)
{
    // The store object already exists here, so this shows that constructing it does not touch the
    // disk.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(runSync(store.read(QStringLiteral("nothing"))), std::nullopt);
    EXPECT_TRUE(QFile::exists(path)); // the folder is made on the way
    // The index SQLite makes for a TEXT PRIMARY KEY has no SQL text, and the NULL filter leaves it
    // out. Sorting by rowid gives the order of creation.
    EXPECT_EQ(sqlite3(QStringLiteral(
                  "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid")),
              QStringLiteral(
                  "CREATE TABLE conversations(id TEXT PRIMARY KEY, json TEXT NOT NULL)\n"
                  "CREATE TABLE messages(id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, seq "
                  "INTEGER NOT NULL, json TEXT NOT NULL)\n"
                  "CREATE INDEX messages_by_conversation ON messages(conversation_id, seq)\n"
                  "CREATE TABLE outbox(id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, json "
                  "TEXT NOT NULL)\n"
                  "CREATE TABLE transfers(id TEXT PRIMARY KEY, json TEXT NOT NULL)\n"
                  "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    EXPECT_EQ(sqlite3(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    // WAL mode is recorded in the database file, so the tool's own connection reports it too.
    EXPECT_EQ(sqlite3(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    // Rows hold the written forms, with the lookup columns beside them.
    runSync(store.saveMessages({message(QStringLiteral("c1"), 7)}));
    // Stored in milliseconds: 1714564800123999 µs becomes 1714564800123, and the last 999 µs are
    // dropped from the column.
    runSync(store.saveOutbox(entry(QStringLiteral("k1"), 1714564800123999)));
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT id, conversation_id, seq FROM messages")),
              QStringLiteral("c1-7|c1|7"));
    // The json column must match the message's own JSON byte for byte.
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT json FROM messages")).toUtf8(),
              message(QStringLiteral("c1"), 7).toJson().toJson());
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT id, created_at FROM outbox")),
              QStringLiteral("k1|1714564800123"));

    // A second store over the same file finds version 1 and creates nothing.
    SqliteCollabStore again([this] { return path; });
    EXPECT_EQ(seqsOf(runSync(again.messages(QStringLiteral("c1"), 10, std::nullopt))),
              (QList<qint64>{7}));
}

// The edge cases of the store's writers and readers, one scenario each.
TEST_F(CollabStoreFile, WritersAndReaders)
{
    struct Case
    {
        const char *name;
        // Takes the fixture as an argument, so the functions in the table need no captures.
        std::function<void(CollabStoreFile &)> run;
    };
    const Case cases[] = {
        {"a saved conversation replaces its row",
         [](CollabStoreFile &t) {
             Conversation first = conversation("c1", "2024-05-01T12:00:00Z");
             runSync(t.store.saveConversations({first}));
             first.unread = 4;
             runSync(t.store.saveConversations({first}));
             // One row with the changed unread count: the second save neither adds a row nor keeps
             // the old one.
             EXPECT_EQ(runSync(t.store.conversations()), QList<Conversation>{first});
         }},
        {"conversations come newest update first",
         [](CollabStoreFile &t) {
             // Saved in an order that is neither ascending nor descending, so the order of
             // insertion cannot pass for the sorting.
             runSync(t.store.saveConversations({conversation("old", "2024-05-01T12:00:00Z"),
                                                conversation("new", "2024-05-03T12:00:00Z"),
                                                conversation("mid", "2024-05-02T12:00:00Z")}));
             QStringList ids;
             for (const Conversation &c : runSync(t.store.conversations()))
                 ids.append(c.id);
             EXPECT_EQ(ids, (QStringList{"new", "mid", "old"}));
         }},
        {"a value written without a value is gone",
         [](CollabStoreFile &t) {
             EXPECT_EQ(runSync(t.store.read("chat.lastSeq")), std::nullopt);
             runSync(t.store.write("chat.lastSeq", QStringLiteral("41")));
             EXPECT_EQ(runSync(t.store.read("chat.lastSeq")), QStringLiteral("41"));
             // The value column is NOT NULL, so an absent value has to be a missing row.
             runSync(t.store.write("chat.lastSeq", std::nullopt));
             EXPECT_EQ(runSync(t.store.read("chat.lastSeq")), std::nullopt);
         }},
        {"messages page from the newest, or below a seq",
         [](CollabStoreFile &t) {
             QList<Message> all;
             for (qint64 seq = 1; seq <= 120; ++seq)
                 all.append(message("c1", seq));
             runSync(t.store.saveMessages(all));
             // Seq 500 is above all of c1, so it would lead the first page if the conversation
             // were not filtered.
             runSync(t.store.saveMessages({message("c2", 500)}));
             // The 50 highest of 1 to 120 are 120 down to 71. Below 30 only 29 rows are left, as
             // the bound itself is excluded, so that page is shorter than the limit.
             EXPECT_EQ(seqsOf(runSync(t.store.messages("c1", 50, std::nullopt))), range(120, 71));
             EXPECT_EQ(seqsOf(runSync(t.store.messages("c1", 50, 30))), range(29, 1));
         }},
        {"pruning with nothing kept empties the range and only the range",
         [](CollabStoreFile &t) {
             QList<Message> all;
             for (qint64 seq = 1; seq <= 10; ++seq)
                 all.append(message("c1", seq));
             all.append(message("c2", 5));
             runSync(t.store.saveMessages(all));
             // Both bounds are included: 3 to 6 go, and 7 to 10, 2 and 1 stay. The message with
             // seq 5 in c2 lies in the range but belongs to another conversation.
             runSync(t.store.pruneMessages("c1", 3, {}, 6));
             EXPECT_EQ(seqsOf(runSync(t.store.messages("c1", 50, std::nullopt))),
                       (QList<qint64>{10, 9, 8, 7, 2, 1}));
             // The range covers all that is left of c1, and the kept id alone saves seq 2.
             runSync(t.store.pruneMessages("c1", 1, {"c1-2"}, 10));
             EXPECT_EQ(seqsOf(runSync(t.store.messages("c1", 50, std::nullopt))),
                       (QList<qint64>{2}));
             EXPECT_EQ(seqsOf(runSync(t.store.messages("c2", 50, std::nullopt))),
                       (QList<qint64>{5}));
         }},
        {"deleting a conversation takes its messages only",
         [](CollabStoreFile &t) {
             runSync(t.store.saveConversations({conversation("c1", "2024-05-01T12:00:00Z"),
                                                conversation("c2", "2024-05-01T12:00:00Z")}));
             runSync(t.store.saveMessages({message("c1", 1), message("c2", 1)}));
             runSync(t.store.deleteConversation("c1"));
             EXPECT_EQ(runSync(t.store.conversations()).size(), 1);
             EXPECT_TRUE(runSync(t.store.messages("c1", 50, std::nullopt)).isEmpty());
             EXPECT_EQ(runSync(t.store.messages("c2", 50, std::nullopt)).size(), 1);
         }},
        {"an entry from before the epoch stores the floor of its milliseconds",
         [](CollabStoreFile &t) {
             // -500 µs is -0.5 ms, whose floor is -1. Plain integer division would round towards
             // zero and give 0.
             runSync(t.store.saveOutbox(entry("k1", -500)));
             EXPECT_EQ(t.sqlite3("SELECT created_at FROM outbox"), QStringLiteral("-1"));
         }},
        {"the outbox comes in creation order, not insertion order",
         [](CollabStoreFile &t) {
             runSync(t.store.saveOutbox(entry("late", 3000)));
             runSync(t.store.saveOutbox(entry("early", 1000)));
             runSync(t.store.saveOutbox(entry("middle", 2000)));
             QStringList ids;
             for (const OutboxEntry &e : runSync(t.store.outbox()))
                 ids.append(e.clientMessageId);
             EXPECT_EQ(ids, (QStringList{"early", "middle", "late"}));
             runSync(t.store.removeOutbox("middle"));
             EXPECT_EQ(runSync(t.store.outbox()).size(), 2);
         }},
        {"clearing the chat keeps the outbox, transfers and values",
         [](CollabStoreFile &t) {
             runSync(t.store.saveConversations({conversation("c1", "2024-05-01T12:00:00Z")}));
             runSync(t.store.saveMessages({message("c1", 1)}));
             runSync(t.store.saveOutbox(entry("k1", 1000)));
             runSync(t.store.saveTransfer(
                 "t1", OrderedJsonObject::fromObject({{"id", "t1"}, {"status", "queued"}})));
             runSync(t.store.write("chat.lastSeq", QStringLiteral("9")));
             // Removes conversations and messages, while the unsent entry, the transfer and the
             // value must still be readable afterwards.
             runSync(t.store.clearChatCache());
             EXPECT_TRUE(runSync(t.store.conversations()).isEmpty());
             EXPECT_TRUE(runSync(t.store.messages("c1", 50, std::nullopt)).isEmpty());
             EXPECT_EQ(runSync(t.store.outbox()).size(), 1);
             EXPECT_EQ(runSync(t.store.transfers()),
                       (QList<QJsonObject>{{{"id", "t1"}, {"status", "queued"}}}));
             EXPECT_EQ(runSync(t.store.read("chat.lastSeq")), QStringLiteral("9"));
             runSync(t.store.removeTransfer("t1"));
             EXPECT_TRUE(runSync(t.store.transfers()).isEmpty());
         }},
        {"after a wipe the next save makes the file and its tables again",
         [](CollabStoreFile &t) {
             runSync(t.store.saveConversations({conversation("c1", "2024-05-01T12:00:00Z")}));
             runSync(t.store.wipe());
             // Looked at before the next store call, because that call creates the file again.
             EXPECT_TRUE(t.existing().isEmpty());
             runSync(t.store.saveConversations({conversation("c2", "2024-05-01T12:00:00Z")}));
             EXPECT_EQ(runSync(t.store.conversations()).size(), 1);
             // Five tables and one index make six. The store has to set up the schema again
             // although it had already opened a file at this path.
             EXPECT_EQ(t.sqlite3("SELECT count(*) FROM sqlite_master WHERE sql IS NOT NULL"),
                       QStringLiteral("6"));
         }},
        {"values are bound, never part of the statement",
         [](CollabStoreFile &t) {
             // Pasted into the SQL text, this key would end the string and drop the table. The
             // count of 1 shows that kv still exists and holds the key as a plain value.
             const QString key = QStringLiteral("chat.draft.x'); DROP TABLE kv; --");
             runSync(t.store.write(key, QStringLiteral("it's \"quoted\"")));
             EXPECT_EQ(runSync(t.store.read(key)), QStringLiteral("it's \"quoted\""));
             EXPECT_EQ(t.sqlite3("SELECT count(*) FROM kv"), QStringLiteral("1"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and reuse ids such as "c1", so each starts from a wiped
        // store. Before the first case there is no file yet, and the wipe must accept that too.
        runSync(store.wipe());
        c.run(*this);
    }
}

TEST_F(CollabStoreFile, UnreadableRowsAreSkippedAndTheRestRestores)
{
    runSync(store.saveConversations({conversation("c1", "2024-05-01T12:00:00Z")}));
    runSync(store.saveMessages({message("c1", 1), message("c1", 2)}));
    runSync(store.saveOutbox(entry("k1", 1000)));
    runSync(store.saveOutbox(entry("k3", 3000)));
    runSync(store.saveTransfer("t1", OrderedJsonObject::fromObject({{"id", "t1"}})));
    // Written behind the store's back, with a different defect in each row: text that is no JSON,
    // an object without its other fields, JSON that is not an object, a seq of the wrong type and
    // blobs in place of text. The outbox row k2 has the time 2, between k1 at 1 ms and k3 at 3 ms.
    sqlite3(QStringLiteral(
        "INSERT INTO conversations VALUES('broken', '{not json');"
        "INSERT INTO conversations VALUES('partial', '{\"id\":\"partial\"}');"
        "INSERT INTO conversations VALUES('list', '[1,2]');"
        "INSERT INTO messages VALUES('m-bad', 'c1', 3, '{\"id\":\"m-bad\",\"seq\":\"three\"}');"
        "INSERT INTO messages VALUES('m-blob', 'c1', 4, x'00ff');"
        "INSERT INTO outbox VALUES('k2', 2, 'lost words');"
        "INSERT INTO transfers VALUES('t2', '\"not an object\"');"
        "INSERT INTO kv VALUES('bytes', x'0102');"));

    // The reads from here on do the clean-up too, so they must come before the tool looks at the
    // tables below.
    const QList<Conversation> conversations = runSync(store.conversations());
    ASSERT_EQ(conversations.size(), 1);
    EXPECT_EQ(conversations.first().id, QStringLiteral("c1"));
    EXPECT_EQ(seqsOf(runSync(store.messages("c1", 50, std::nullopt))), (QList<qint64>{2, 1}));
    QStringList outbox;
    for (const OutboxEntry &e : runSync(store.outbox()))
        outbox.append(e.clientMessageId);
    EXPECT_EQ(outbox, (QStringList{"k1", "k3"}));
    EXPECT_EQ(runSync(store.transfers()), (QList<QJsonObject>{{{"id", "t1"}}}));
    // A single value that cannot be read raises an error; it is not skipped like a row in a list,
    // nor reported as absent.
    EXPECT_THROW(runSync(store.read("bytes")), CollabStoreException);

    // Cached chat comes again from the PBX: the bad rows are gone. Unsent words are kept.
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT id FROM conversations ORDER BY id")),
              QStringLiteral("c1"));
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT id FROM messages ORDER BY seq")),
              QStringLiteral("c1-1\nc1-2"));
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT id FROM outbox ORDER BY created_at")),
              QStringLiteral("k1\nk2\nk3"));
}

TEST_F(CollabStoreFile, AFailedBatchLeavesNothingWritten)
{
    runSync(store.saveMessages({message("c1", 1)}));
    // The trigger lives in the database file, so it also applies to the store's own connection,
    // which is already open.
    sqlite3(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.id = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // "boom" is the second of three, so seq 2 has been inserted when the refusal comes. ABORT
    // undoes only the statement that failed; that seq 2 is gone too shows that the store rolls
    // back the whole batch.
    EXPECT_THROW(
        runSync(store.saveMessages(
            {message("c1", 2), message("c1", 3, QStringLiteral("boom")), message("c1", 4)})),
        CollabStoreException);
    EXPECT_EQ(seqsOf(runSync(store.messages("c1", 50, std::nullopt))), (QList<qint64>{1}));
    // The store goes on after the failure.
    runSync(store.saveMessages({message("c1", 5)}));
    EXPECT_EQ(seqsOf(runSync(store.messages("c1", 50, std::nullopt))), (QList<qint64>{5, 1}));
}

TEST_F(CollabStoreFile, ChatChangesAreWrittenWholeOrNotAtAll)
{
    runSync(store.saveOutbox(entry(QStringLiteral("k1"), 1)));
    runSync(store.saveOutbox(entry(QStringLiteral("k2"), 2)));
    // Builds the same set of changes each time except for the value of chat.lastSeq, so the
    // refused and the accepted write differ in nothing else.
    const auto changes = [&](const QString &seq) {
        ChatCacheWrite write;
        write.messages = {message("c1", 1), message("c1", 2)};
        write.conversations = {conversation(QStringLiteral("c1"), "2024-05-01T12:00:00Z")};
        write.removedOutbox = {QStringLiteral("k1")};
        write.values = {{QStringLiteral("chat.lastSeq"), seq}};
        return write;
    };
    // The number is the last statement: its refusal takes back everything before it.
    sqlite3(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.value = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_THROW(runSync(store.saveChanges(changes(QStringLiteral("boom")))), CollabStoreException);
    EXPECT_TRUE(runSync(store.messages("c1", 50, std::nullopt)).isEmpty());
    EXPECT_TRUE(runSync(store.conversations()).isEmpty());
    // Two entries again: the removal of k1 was taken back along with the inserts.
    EXPECT_EQ(runSync(store.outbox()).size(), 2);
    EXPECT_EQ(runSync(store.read(QStringLiteral("chat.lastSeq"))), std::nullopt);

    // The same changes with a value the trigger lets through. Now the messages, the conversation,
    // the removal of k1 and the number all take effect together.
    runSync(store.saveChanges(changes(QStringLiteral("2"))));
    EXPECT_EQ(seqsOf(runSync(store.messages("c1", 50, std::nullopt))), (QList<qint64>{2, 1}));
    EXPECT_EQ(runSync(store.conversations()).size(), 1);
    ASSERT_EQ(runSync(store.outbox()).size(), 1);
    EXPECT_EQ(runSync(store.outbox()).first().clientMessageId, QStringLiteral("k2"));
    EXPECT_EQ(runSync(store.read(QStringLiteral("chat.lastSeq"))), QStringLiteral("2"));
}

TEST_F(CollabStoreFile, AFailedOpenIsRememberedUntilTheWipe)
{
    // The store has not run yet, and QFile does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of "x" lack the header of an SQLite file, so it cannot be opened as a database.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_THROW(runSync(store.conversations()), CollabStoreException);
    // A write fails like the read before it; the store does not replace the bad file on its own.
    EXPECT_THROW(runSync(store.write("k", QStringLiteral("v"))), CollabStoreException);
    // The wipe must work although the open failed. It deletes the bad file, and the next write
    // starts a new one.
    runSync(store.wipe());
    EXPECT_TRUE(existing().isEmpty());
    runSync(store.write("k", QStringLiteral("v")));
    EXPECT_EQ(runSync(store.read("k")), QStringLiteral("v"));
}

TEST_F(CollabStoreFile, TheWipeLeavesNoFileBehind)
{
    runSync(store.saveMessages({message("c1", 1)}));
    // While the store is open in WAL mode its companions exist.
    EXPECT_EQ(existing(), (QStringList{"main", "-wal", "-shm"}));
    runSync(store.wipe());
    EXPECT_TRUE(existing().isEmpty());
}

TEST_F(CollabStoreFile, TheWipeDeletesWhatAKilledWriterLeft)
{
    // A writer killed while it holds the file open in WAL mode leaves "-wal" and "-shm".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess writer;
    // Started without SQL, the tool waits for input and keeps the database open after running the
    // lines it is sent.
    writer.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(
        "PRAGMA journal_mode=WAL;\nCREATE TABLE notes(x);\nINSERT INTO notes VALUES(1);\n");
    // Wait for both files before the kill: they appear only when the tool has got as far as
    // writing in WAL mode. A normal exit would not do, because the last connection to close
    // removes them.
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(path + "-wal") && QFile::exists(path + "-shm"); }, 10s));
    ::kill(pid_t(writer.processId()), SIGKILL);
    // Wait for the end of the process, so that it no longer holds the files when they are wiped.
    ASSERT_TRUE(writer.waitForFinished());
    // Made by hand, because a writer in WAL mode leaves no "-journal"; with it all four names are
    // present.
    QFile journal(path + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    EXPECT_EQ(existing(), (QStringList{"main", "-wal", "-shm", "-journal"}));

    // This store never opened the file.
    SqliteCollabStore fresh([this] { return path; });
    // No connection was opened before this, so the wipe must find the companion files from the
    // path alone.
    runSync(fresh.wipe());
    EXPECT_TRUE(existing().isEmpty());
}

TEST_F(CollabStoreFile, EveryLaterReadSeesTheWritesHandedOver)
{
    // Handed over and not waited for: most are still on the writer's thread when read.
    const auto handOver = [](SqliteCollabStore &writing, const QString &conversationId) {
        // Each message is a save of its own, so fifty separate writes are pending and not one
        // batch.
        for (int seq = 1; seq <= 50; ++seq)
            unawaited(writing.saveMessages({message(conversationId, seq)}), ignoreTaskError);
    };
    const auto count = [](SqliteCollabStore &reading, const QString &conversationId) {
        // The limit of 100 is above the 50 written, so it cannot hide or cause a wrong count.
        return runSync(reading.messages(conversationId, 100, std::nullopt)).size();
    };
    // After the store that took them is gone: the last store over the file waits for them.
    {
        // Destroyed at the end of this block, with writes possibly still pending. The tool is
        // another process and sees committed rows only, so a count of 50 means the destructor
        // waited for all of them.
        SqliteCollabStore closing([this] { return path; });
        handOver(closing, QStringLiteral("c1"));
    }
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT count(*) FROM messages WHERE conversation_id = 'c1'")),
              QStringLiteral("50"));

    // By the store that wrote them.
    runSync(store.read(QStringLiteral("open")));
    handOver(store, QStringLiteral("c2"));
    // The read is asked for after the writes and must not overtake them.
    EXPECT_EQ(count(store, QStringLiteral("c2")), 50);

    // By another store over the file, as a restarted app makes while the old one still writes.
    handOver(store, QStringLiteral("c3"));
    // Opened while the first store still exists and may be writing. Its read must wait for writes
    // that were handed to a different store object over the same file.
    SqliteCollabStore other([this] { return path; });
    EXPECT_EQ(count(other, QStringLiteral("c3")), 50);
}
