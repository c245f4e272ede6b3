#include "platform/api/pbx_tls.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/wait_until.h"

#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("probe-token");

// The outbox probe in a process of its own, killed with SIGKILL at one moment of a send and then
// started again on the same cache file.
class ChatOutboxCrashTest : public ::testing::Test
{
protected:
    ChatOutboxCrashTest()
    {
        chat.status = chat.chatOnStatus();
        pbx.sessions.insert(token, QStringLiteral("dev-1"));
        x = chat.addConversation(QStringLiteral("direct"),
                                 {chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"))});
    }
    ~ChatOutboxCrashTest() override
    {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished();
        }
    }

    void start(const QStringList &extra)
    {
        m_output.clear();
        QStringList arguments{
            QStringLiteral("--api"),   pbx.apiUrl(),
            QStringLiteral("--pin"),   *certificatePin(TestPki::instance().caA.pem()),
            QStringLiteral("--token"), token,
            QStringLiteral("--cache"), cachePath()};
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.start(QStringLiteral(HALVESTRA_OUTBOX_PROBE), arguments + extra);
        ASSERT_TRUE(probe.waitForStarted());
    }
    void sendHello(const QString &freezeAt = {})
    {
        QStringList extra{QStringLiteral("--send"), x, QStringLiteral("--text"),
                          QStringLiteral("hello")};
        if (!freezeAt.isEmpty())
            extra << QStringLiteral("--freeze-at") << freezeAt;
        start(extra);
    }
    // Waits (serving the fake PBX meanwhile) until the probe printed a line starting so.
    bool printed(const QString &prefix)
    {
        return waitUntil(
            [&] {
                m_output += QString::fromUtf8(probe.readAllStandardOutput());
                const QStringList lines = m_output.split(u'\n');
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const QString &line) { return line.startsWith(prefix); });
            },
            30s);
    }
    void kill()
    {
        probe.kill(); // SIGKILL
        ASSERT_TRUE(probe.waitForFinished());
    }
    // Starts the probe again on the same file and lets it send what the outbox holds.
    void resume()
    {
        start({});
        ASSERT_TRUE(printed(QStringLiteral("outbox empty")))
            << qPrintable(m_output) << qPrintable(QString::fromUtf8(probe.readAllStandardError()));
        ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 10s));
        EXPECT_EQ(probe.exitCode(), 0)
            << qPrintable(QString::fromUtf8(probe.readAllStandardError()));
    }
    QString cachePath() const { return dir.filePath(QStringLiteral("collab-cache.sqlite")); }
    // Runs one statement on the cache file over a connection of the test's own.
    QVariant ask(const QString &statement)
    {
        QVariant answer;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crash-check"));
            db.setDatabaseName(cachePath());
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(statement) && query.next())
                    answer = query.value(0);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("crash-check"));
        return answer;
    }
    int posts() const
    {
        return int(
            const_cast<FakePbx &>(pbx)
                .server()
                .requestsTo(QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages").arg(x))
                .size());
    }
    // The file is sound, the PBX holds the message once, and no outbox row is left.
    void expectDeliveredOnce()
    {
        EXPECT_EQ(ask(QStringLiteral("PRAGMA integrity_check")).toString(), u"ok");
        EXPECT_EQ(ask(QStringLiteral("SELECT count(*) FROM outbox")).toInt(), 0);
        const QList<QJsonObject> messages = chat.messagesOf(x);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first()[QStringLiteral("text")].toString(), u"hello");
    }

    FakePbx pbx;
    FakePbxChat chat{pbx};
    QString x;
    QTemporaryDir dir;
    QProcess probe;

private:
    QString m_output;
};

TEST_F(ChatOutboxCrashTest, KilledOnceTheRowIsCommittedBeforeAnyPost)
{
    sendHello(QStringLiteral("saved"));
    ASSERT_TRUE(printed(QStringLiteral("outbox saved ")));
    kill();
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(ask(QStringLiteral("SELECT count(*) FROM outbox")).toInt(), 1);

    resume();
    expectDeliveredOnce();
}

TEST_F(ChatOutboxCrashTest, KilledWhileThePbxHoldsTheAnswer)
{
    const QString path = QStringLiteral("/v1/mobile/chat/conversations/%1/messages").arg(x);
    chat.failWith("POST", path, HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    sendHello();
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }, 30s));
    // The PBX stored the message; its answer never reaches the app.
    const QJsonObject body =
        pbx.server().requestsTo(QStringLiteral("/api") + path).last().json().toObject();
    chat.receive(x, body);
    kill();
    pbx.server().releaseHeld(HttpResponse::ofMode(HttpResponse::Mode::close));

    resume();
    expectDeliveredOnce();
    const auto reposts = pbx.server().requestsTo(QStringLiteral("/api") + path);
    ASSERT_EQ(reposts.size(), 2);
    EXPECT_EQ(reposts.last().json()[QStringLiteral("clientMessageId")],
              body[QStringLiteral("clientMessageId")]);
    EXPECT_EQ(chat.messagesOf(x).first()[QStringLiteral("clientMessageId")],
              body[QStringLiteral("clientMessageId")]);
}

TEST_F(ChatOutboxCrashTest, KilledAfterTheAnswerBeforeTheRowLeaves)
{
    sendHello(QStringLiteral("removing"));
    ASSERT_TRUE(printed(QStringLiteral("outbox removing ")));
    kill();
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(chat.messagesOf(x).size(), 1);

    resume();
    expectDeliveredOnce();
}

TEST_F(ChatOutboxCrashTest, CatchUpKilledAtAnyMomentLosesNoMessageAndDoublesNone)
{
    chat.addMessage(x, chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103")),
                    QStringLiteral("before"));
    // A first start stores the list and the newest number, replaying nothing: the message before
    // is not cached.
    start({QStringLiteral("--until"), QString::number(chat.headSeq())});
    ASSERT_TRUE(printed(QStringLiteral("caught up")));
    ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 10s));
    const QString author =
        chat.messagesOf(x).first()[QStringLiteral("author")][QStringLiteral("id")].toString();
    const qint64 first = chat.headSeq();
    for (int i = 0; i < 3000; ++i)
        chat.addMessage(x, author, QStringLiteral("%1 ").arg(i) + QString(300, u'x'));
    const QString until = QString::number(chat.headSeq());

    // Killed part way through the catch-up, each run later in it: once the cache holds a number
    // past a point, most likely while the writer holds the next slice's transaction. A time
    // would not do, as a quick machine catches up before it passes. Each time the number stored
    // covers only messages stored with it.
    const auto storedSeq = [&] {
        return ask(QStringLiteral("SELECT value FROM kv WHERE key = 'chat.lastSeq'")).toLongLong();
    };
    constexpr int runs = 6;
    int kills = 0;
    QRandomGenerator random(57);
    for (int run = 0; run < runs; ++run) {
        start({QStringLiteral("--until"), until});
        ASSERT_TRUE(printed(QStringLiteral("ready")));
        const qint64 stored = storedSeq();
        const qint64 point =
            first + (until.toLongLong() - first) * (run + 1) / (runs + 2) + random.bounded(40);
        ASSERT_TRUE(waitUntil(
            [&] { return storedSeq() >= point || probe.state() == QProcess::NotRunning; }, 30s));
        if (probe.state() == QProcess::NotRunning) {
            EXPECT_EQ(probe.exitCode(), 0) << "run " << run; // caught up before the kill
        } else {
            ++kills;
            kill();
        }
        EXPECT_EQ(ask(QStringLiteral("PRAGMA integrity_check")).toString(), u"ok");
        const qint64 seq = storedSeq();
        EXPECT_GE(seq, stored);
        const qint64 rows =
            ask(QStringLiteral("SELECT count(*) FROM messages WHERE conversation_id = '%1'").arg(x))
                .toLongLong();
        // Every message up to the stored number; maybe some beyond it.
        EXPECT_GE(rows, std::max<qint64>(0, seq - first)) << "run " << run;
    }
    EXPECT_GT(kills, 0);
    start({QStringLiteral("--until"), until});
    ASSERT_TRUE(printed(QStringLiteral("caught up")));
    ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(ask(QStringLiteral("SELECT count(*) FROM messages")).toLongLong(), 3000);
    EXPECT_EQ(ask(QStringLiteral("SELECT count(DISTINCT id) FROM messages")).toLongLong(), 3000);
    EXPECT_EQ(ask(QStringLiteral("SELECT value FROM kv WHERE key = 'chat.lastSeq'")).toString(),
              until);
    EXPECT_EQ(ask(QStringLiteral("SELECT json_extract(json, '$.unread') FROM conversations WHERE "
                                 "id = '%1'")
                      .arg(x))
                  .toLongLong(),
              3001);
}

} // namespace
