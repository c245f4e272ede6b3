// The chat cache's write path: 100,000 messages over about 100 conversations saved with
// saveMessages in batches of 200 into a fresh file, beside the sqlite3 tool inserting the same
// rows with the same statements, pragmas and transaction sizes. Both report rows per second.

#include "features/chat/message.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "runtime/json/ordered_json.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace {

using namespace halvestra;

// The full figure writes 100,000 messages; the test suite's run asks for fewer through
// HALVESTRA_BENCH_MESSAGES so that it only shows the figures without taking minutes.
const int messageCount = qEnvironmentVariableIsSet("HALVESTRA_BENCH_MESSAGES")
                             ? qEnvironmentVariableIntValue("HALVESTRA_BENCH_MESSAGES")
                             : 100000;
// With the default 100,000 messages, each conversation holds 1,000.
constexpr int conversationCount = 100;
// Shared by both benchmarks so that their transactions cover the same rows. A batch of 200
// consecutive messages touches each conversation twice.
constexpr int batchSize = 200;

// Returns the running application, or creates one on first use. QCoreApplication keeps references
// to argc and argv, so they are static and outlive this call.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "halvestra_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Messages as a busy PBX sends them: authors, mentions, some attachments, reactions and threads.
const QList<Message> &realisticMessages()
{
    // Built once, on the first call, so both benchmarks write identical ids and texts. They call
    // this before their timed loops, which keeps the building out of the figures.
    static const QList<Message> messages = [] {
        QList<QString> conversations;
        for (int i = 0; i < conversationCount; ++i)
            conversations.append(uuid());
        QList<ActorRef> people;
        for (int i = 0; i < 40; ++i) {
            people.append({uuid(), QStringLiteral("Colleague %1 Nowak-Kowalska").arg(i),
                           QString::number(100 + i), ActorKind::person, ActorState::active});
        }
        QList<Message> list;
        list.reserve(messageCount);
        const ChatTime start = *ChatTime::parse(u"2025-01-06T08:00:00Z");
        for (int i = 0; i < messageCount; ++i) {
            Message message;
            message.id = uuid();
            message.conversationId = conversations.at(i % conversationCount);
            // Numbers run from 1 within each conversation: messages 0 to 99 all get seq 1, and
            // message 100, back in conversation 0, gets seq 2.
            message.seq = i / conversationCount + 1;
            message.author = people.at(i % people.size());
            // The text mentions the person after the author, wrapping at the end: message 39 is by
            // person 39 and mentions person 0. The mentions list below names the same person.
            message.text = QStringLiteral("Dzień dobry <@%1>, przesyłam notatki ze spotkania nr %2 "
                                          "i proszę o uwagi do piątku.")
                               .arg(people.at((i + 1) % people.size()).id)
                               .arg(i);
            message.mentions = {people.at((i + 1) % people.size())};
            // Messages lie about seven seconds apart. The product is taken in 64 bits because it
            // passes the 32-bit range after a few hundred messages.
            message.createdAt = ChatTime::fromMicros(start.micros() + qint64(i) * 7000123);
            message.clientMessageId = uuid();
            // The extras come at periods of 7, 5 and 11, which share no factor, so they occur
            // alone and in combination. Message 0 has all three, and the next such message is 385.
            if (i % 7 == 0) {
                message.attachments = {{uuid(), QStringLiteral("raport-%1.pdf").arg(i), 481516,
                                        QStringLiteral("application/pdf"), false}};
            }
            if (i % 5 == 0)
                message.reactions = {{ReactionKind::agree, 2, true},
                                     {ReactionKind::thanks, 1, false}};
            if (i % 11 == 0)
                message.threadRootId = uuid();
            message.version = 1;
            list.append(message);
        }
        return list;
    }();
    return messages;
}

// Blocks until the coroutine is done by running an event loop, so the application object has to
// exist first.
void finish(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

void saveMessagesInBatches(benchmark::State &state)
{
    application();
    const QList<Message> &messages = realisticMessages();
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the store, so the store is destroyed first and the directory is removed
        // after it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("collab-cache.sqlite"));
        SqliteCollabStore store([path] { return path; });
        // Opening and the schema are not what is measured.
        finish(store.removeOutbox(QStringLiteral("none")));
        state.ResumeTiming();
        // Each batch is waited for before the next starts, so saves never overlap. The last batch
        // may be shorter, as mid() stops at the end of the list.
        for (qsizetype at = 0; at < messages.size(); at += batchSize)
            finish(store.saveMessages(messages.mid(at, batchSize)));
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        double(messageCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Makes an SQL string literal by doubling single quotes: O'Neil becomes 'O''Neil'.
QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

void sqlite3ToolInsertsTheSameRows(benchmark::State &state)
{
    application();
    const QList<Message> &messages = realisticMessages();
    // The whole script is built once ahead of the loop, so turning messages into JSON and SQL text
    // is not timed here.
    QByteArray inserts;
    for (qsizetype at = 0; at < messages.size(); at += batchSize) {
        inserts += "BEGIN;\n";
        for (const Message &message : messages.mid(at, batchSize)) {
            inserts += "INSERT OR REPLACE INTO messages(id, conversation_id, seq, json) VALUES(" +
                       sqlText(message.id).toUtf8() + ',' +
                       sqlText(message.conversationId).toUtf8() + ',' +
                       QByteArray::number(message.seq) + ',' +
                       sqlText(QString::fromUtf8(message.toJson().toJson())).toUtf8() + ");\n";
        }
        inserts += "COMMIT;\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("collab-cache.sqlite"));
        // A separate run of the tool creates the schema untimed. WAL mode is stored in the
        // database file and carries over to the next connection. The synchronous setting is not,
        // so the timed run sets it again.
        QProcess schema;
        schema.start(QStringLiteral("sqlite3"), {path});
        schema.write("PRAGMA journal_mode=WAL;\nCREATE TABLE messages(id TEXT PRIMARY KEY, "
                     "conversation_id TEXT NOT NULL, seq INTEGER NOT NULL, json TEXT NOT NULL);\n"
                     "CREATE INDEX messages_by_conversation ON messages(conversation_id, seq);\n");
        // End of input is what makes the tool exit; without it the wait below would never return.
        schema.closeWriteChannel();
        if (!schema.waitForFinished(-1) || schema.exitCode() != 0) {
            state.SkipWithError("the sqlite3 tool is not available");
            return;
        }
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {path});
        tool.waitForStarted(-1);
        state.ResumeTiming();
        // The clock runs until the tool exits, so passing the script through the pipe, parsing it
        // and closing the database all count.
        tool.write("PRAGMA synchronous=NORMAL;\n" + inserts);
        tool.closeWriteChannel();
        tool.waitForFinished(-1);
        state.PauseTiming();
        if (tool.exitCode() != 0)
            state.SkipWithError("the sqlite3 tool failed");
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        double(messageCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One iteration already saves the full message count, so the number of iterations is fixed and not
// chosen by the library.
BENCHMARK(saveMessagesInBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Wall-clock time is needed because the inserts run in another process, whose CPU time this
// process's clock does not count.
BENCHMARK(sqlite3ToolInsertsTheSameRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
