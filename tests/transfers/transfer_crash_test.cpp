/*
 * Runs the outbox probe as a child process against a fake PBX living in the test process, kills it
 * partway through a transfer and starts it again on the same cache file. The probe's standard
 * output tells the test how far it has got, and the fake PBX can hold or cut answers to stop it at
 * a chosen point. The waits go through waitUntil() because the event loop has to keep spinning for
 * the fake PBX to answer. After the restart the tests check the server's nodes, the local files
 * and the requests that were made.
 */
#include "platform/api/pbx_tls.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("probe-token");

// The values repeat only after 251 bytes, because 251 is prime: 0, 31, 62 and so on, with index 9
// giving 279 % 251 = 28. Chunks of 10 bytes thus differ from their neighbours, and a lost, doubled
// or misplaced piece changes the content.
QByteArray patterned(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(i * 31 % 251));
    return bytes;
}

// The transfer queue of the app's chat in the outbox probe, a process of its own, killed with
// SIGKILL at one moment of a transfer and then started again on the same cache and files.
class TransferCrashTest : public ::testing::Test
{
protected:
    TransferCrashTest()
    {
        chat.status = chat.chatOnStatus();
        chat.status->insert("filesEnabled", true);
        pbx.sessions.insert(token, QStringLiteral("dev-1"));
        // Small chunks give a short upload many steps: 95 bytes make ten chunks, the last one of 5
        // bytes.
        files.chunkBytes = 10;
        files.addSpace("p", "personal", "Mine");
    }
    ~TransferCrashTest() override
    {
        // A failed assertion can leave a test while the probe is still frozen or waiting, so it is
        // ended here before the QProcess is destroyed.
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
    }

    void start(const QStringList &extra)
    {
        // Lines of the previous run must go, or printed() would find an old match and return
        // before the new process has got there.
        m_output.clear();
        // The cache path is the same on each start, which is how a restarted probe finds the
        // transfer its predecessor left behind.
        const QStringList arguments{
            QStringLiteral("--api"),   pbx.apiUrl(),
            QStringLiteral("--pin"),   *certificatePin(TestPki::instance().caA.pem()),
            QStringLiteral("--token"), token,
            QStringLiteral("--cache"), dir.filePath(QStringLiteral("collab-cache.sqlite"))};
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.start(QStringLiteral(HALVESTRA_OUTBOX_PROBE), arguments + extra);
        ASSERT_TRUE(probe.waitForStarted());
    }
    // Waits (serving the fake PBX meanwhile) until the probe printed a line starting so; the
    // rest of that line.
    std::optional<QString> printed(const QString &prefix)
    {
        std::optional<QString> rest;
        waitUntil(
            [&] {
                m_output += QString::fromUtf8(probe.readAllStandardOutput());
                for (const QString &line : m_output.split(u'\n')) {
                    // The newline check skips a line that has arrived only in part, so a path cut
                    // off between two reads is not returned. Output is kept after a match, so
                    // later calls can still find earlier lines.
                    if (line.startsWith(prefix) && m_output.contains(line + u'\n')) {
                        rest = line.mid(prefix.size());
                        return true;
                    }
                }
                return false;
            },
            30s);
        return rest;
    }
    // The text has to stand at the end of a line, since a newline must follow it: " ticket"
    // matches a line ending in that word, whatever comes before.
    bool printedContaining(const QString &part)
    {
        return waitUntil(
            [&] {
                m_output += QString::fromUtf8(probe.readAllStandardOutput());
                return m_output.contains(part + u'\n');
            },
            30s);
    }
    void kill()
    {
        probe.kill(); // SIGKILL
        ASSERT_TRUE(probe.waitForFinished());
    }
    // Starts the probe again and expects it to finish the work by itself: first it reports an
    // empty queue, then it exits with code 0. A test that needs other arguments than the default
    // passes them in.
    void resume(const QStringList &extra = {QStringLiteral("--transfers")})
    {
        start(extra);
        ASSERT_TRUE(printed(QStringLiteral("transfers empty")))
            << qPrintable(m_output) << qPrintable(QString::fromUtf8(probe.readAllStandardError()));
        ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 10s));
        EXPECT_EQ(probe.exitCode(), 0);
    }
    // Returns the first column of the first row, or an invalid QVariant when the database does not
    // open or the statement yields no row.
    QVariant ask(const QString &statement)
    {
        QVariant answer;
        {
            // The inner block destroys the query and the database handle before removeDatabase(),
            // which Qt requires: a connection still in use at that point would leave them broken.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("transfer-check"));
            db.setDatabaseName(dir.filePath(QStringLiteral("collab-cache.sqlite")));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(statement) && query.next())
                    answer = query.value(0);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("transfer-check"));
        return answer;
    }
    // Only writes the local source file. The QFile closes when the function returns, so the bytes
    // are flushed before the probe opens the path.
    QString upload(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QList<QJsonObject> nodesNamed(const QString &name) const
    {
        QList<QJsonObject> named;
        for (const QJsonObject &node : files.nodes) {
            if (node.value("name").toString() == name)
                named << node;
        }
        return named;
    }

    const QString &output() const { return m_output; }

    FakePbx pbx;
    FakePbxChat chat{pbx};
    FakePbxFiles files{pbx};
    QTemporaryDir dir;
    QProcess probe;

private:
    QString m_output;
};

} // namespace

// Walks through five points of an upload, from the saved row to a completed node whose answer got
// lost. Whichever point the kill hits, the restart must leave exactly one node with the original
// content and nothing behind locally.
TEST_F(TransferCrashTest, AnUploadKilledAtAnyMomentEndsAsOneWholeNode)
{
    enum class Moment { rowStored, ticketStored, insideChunk, afterLastChunk, completedUnanswered };
    const QList<std::pair<Moment, const char *>> moments{
        {Moment::rowStored, "row stored"},
        {Moment::ticketStored, "ticket stored"},
        {Moment::insideChunk, "inside chunk 4"},
        {Moment::afterLastChunk, "after the last chunk"},
        {Moment::completedUnanswered, "completed, answer lost"},
    };
    const QByteArray bytes = patterned(95);
    int run = 0;
    for (const auto &[moment, what] : moments) {
        SCOPED_TRACE(what);
        // A name of its own per round keeps the nodes of earlier rounds out of nodesNamed().
        const QString name = QStringLiteral("kill-%1.bin").arg(++run);
        const QString path = upload(name, bytes);
        QStringList arguments{"--upload", path, "--space", "p"};
        if (moment == Moment::rowStored)
            arguments << "--freeze-at"
                      << "row";
        if (moment == Moment::ticketStored)
            arguments << "--freeze-at"
                      << "ticket";
        if (moment == Moment::insideChunk)
            files.holdChunk = 4;
        if (moment == Moment::afterLastChunk)
            files.failWith(FakePbxFiles::Route::complete,
                           HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
        // The hardest case: the server has already made the node but the probe never heard so, and
        // a blind retry would create a second one.
        if (moment == Moment::completedUnanswered)
            files.loseCompleteAnswers = 1;
        start(arguments);
        const std::optional<QString> uploads = printed("uploads ");
        ASSERT_TRUE(uploads);
        // Each branch waits for proof that the chosen point was reached; killing earlier would
        // test a different moment.
        switch (moment) {
        case Moment::rowStored:
            ASSERT_TRUE(printed("transfer saved "));
            EXPECT_TRUE(files.uploads.isEmpty());
            break;
        case Moment::ticketStored:
            ASSERT_TRUE(printedContaining(" ticket"));
            EXPECT_TRUE(files.uploads.first().received.isEmpty());
            break;
        case Moment::insideChunk:
        case Moment::afterLastChunk:
            ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }, 30s));
            break;
        case Moment::completedUnanswered:
            ASSERT_TRUE(waitUntil([&] { return nodesNamed(name).size() == 1; }, 30s));
            break;
        }
        kill();
        // The restarted probe has to get its chunks answered, so the hold is lifted before
        // resume().
        files.holdChunk.reset();
        resume();

        const QList<QJsonObject> made = nodesNamed(name);
        ASSERT_EQ(made.size(), 1) << qPrintable(output());
        const QByteArray stored = files.contentOf(made.first().value("id").toString());
        EXPECT_EQ(QCryptographicHash::hash(stored, QCryptographicHash::Sha256),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        // Resuming must go on after the chunks the server already has instead of sending them
        // again.
        EXPECT_EQ(files.chunksSentAgain, 0);
        EXPECT_EQ(ask("PRAGMA integrity_check").toString(), u"ok");
        EXPECT_EQ(ask("SELECT count(*) FROM transfers").toInt(), 0);
        // The directory was named by the first run; finished uploads may leave no file in it.
        EXPECT_TRUE(QDir(*uploads).entryList(QDir::Files).isEmpty());
        // The killed process's request may still be held. Without letting it go, heldCount() would
        // already be 1 in the next round and its wait would end too early.
        pbx.server().releaseHeld(HttpResponse::ofMode(HttpResponse::Mode::close));
    }
}

TEST_F(TransferCrashTest, ADownloadKilledHalfWayResumesFromItsPartialFile)
{
    const QByteArray bytes = patterned(1000);
    files.addFile("n1", "p", "big.bin", bytes);
    // The first answer stops after 400 of the 1000 bytes, leaving a partial file of known size to
    // resume from.
    files.cutContent(400, 1, true);
    const QStringList arguments{"--download", "n1", "--name", "big.bin", "--size", "1000"};
    start(arguments);
    const std::optional<QString> target = printed("target ");
    ASSERT_TRUE(target);
    // The kill waits until all 400 bytes are on disk, since the range expected below depends on
    // that size.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(*target + ".part").size() == 400; }, 30s));
    kill();
    resume(arguments);
    QFile file(*target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_FALSE(QFileInfo::exists(*target + ".part"));
    const QList<HttpRequest> asked =
        pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/files/nodes/n1/content"));
    // One request per run: the second must continue the file, not start over and then correct
    // itself.
    ASSERT_EQ(asked.size(), 2);
    // Bytes 0 to 399 are already there, so the open range starting at 400 asks for the remaining
    // 600.
    EXPECT_EQ(asked.at(1).header("range"), "bytes=400-");
}
