/*
 * Drops the event stream a thousand times at random points and then compares the PBX, the cache,
 * the unread counts and the notices. Each round waits for a live stream, adds messages, and cuts
 * the connection within the next pushed event, so messages reach the client partly live and partly
 * through catch-up. The back-off is zero, yet it still needs the manual clock to be advanced
 * before it fires.
 */
#include "chat_sync_fixture.h"

#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/sync/chat_backoff.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QRandomGenerator>
#include <QSet>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class ChatSyncReliability : public ChatSyncTest
{
protected:
    ChatSyncReliability()
        : ChatSyncTest({chatBackoffProvider.overrideWithValue(
              ChatBackoff([](int) { return std::chrono::milliseconds(0); }))})
    {}

    // Lets the engine reconnect: its zero back-off fires on the manual clock.
    bool reconnected()
    {
        // The clock is advanced inside the condition because the timer may be armed at any moment
        // during the wait; a single advance beforehand could miss it.
        return waitUntil(
            [&] {
                app.clock.advance(0ms);
                return stream.openStreams() == 1 && state().link == ChatLink::live;
            },
            10s);
    }

    // Sorted, so order does not matter, while a doubled id still makes the lists differ.
    QStringList idsOf(const QList<QJsonObject> &messages) const
    {
        QStringList ids;
        for (const QJsonObject &message : messages)
            ids.append(message.value(QStringLiteral("id")).toString());
        ids.sort();
        return ids;
    }
};

} // namespace

TEST_F(ChatSyncReliability, AThousandDropsLoseNoMessageAndDoubleNone)
{
    startLive();
    // A fixed seed repeats the same conversations and cut points on every run.
    QRandomGenerator random(34);
    const QString me = chat.me.value(QStringLiteral("id")).toString();
    for (int drop = 0; drop < 1000; ++drop) {
        ASSERT_TRUE(reconnected()) << "drop " << drop;
        const QString where = random.bounded(2) ? x : y;
        chat.addMessage(where, where == x ? anna : ben, QStringLiteral("before %1").arg(drop));
        // Every tenth round also sends an own message through the outbox, 100 in all, so sending
        // is tried across the drops as well.
        if (drop % 10 == 0) {
            OutgoingContent content;
            content.text = QStringLiteral("mine %1").arg(drop);
            runSync(controller()->outbox().send(where, {}, content));
        }
        // The next event is cut somewhere inside (or just after) its frame, then the connection.
        stream.cutNextPushAfter(random.bounded(1, 700));
        chat.addMessage(where, where == x ? anna : ben, QStringLiteral("cut %1").arg(drop));
        if (drop % 3 == 0) // a message while the stream is down
            chat.addMessage(where, where == x ? anna : ben, QStringLiteral("after %1").arg(drop));
    }
    ASSERT_TRUE(reconnected());
    // The last events may still be on their way, and own messages may still wait in the outbox, so
    // both must settle before comparing.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.clock.advance(0ms);
            return controller()->appliedSeq() == chat.headSeq() && state().outbox.isEmpty();
        },
        20s));

    int others = 0;
    for (const QString &conversationId : {x, y}) {
        const QList<QJsonObject> onPbx = chat.messagesOf(conversationId);
        QList<QJsonObject> cached;
        QSet<QString> distinct;
        for (const Message &message : cachedMessages(conversationId)) {
            cached.append(QJsonObject{{QStringLiteral("id"), message.id}});
            distinct.insert(message.id);
        }
        EXPECT_EQ(idsOf(cached), idsOf(onPbx));
        EXPECT_EQ(distinct.size(), cached.size());
        qint64 fromOthers = 0;
        for (const QJsonObject &message : onPbx) {
            const QJsonObject author = message.value(QStringLiteral("author")).toObject();
            // Own messages do not count as unread, so they are left out of the expected number.
            if (author.value(QStringLiteral("id")).toString() != me)
                ++fromOthers;
        }
        others += int(fromOthers);
        EXPECT_EQ(conversation(conversationId)->unread, fromOthers);
    }
    for (auto it = listener->notices.cbegin(); it != listener->notices.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // Others wrote 1000 + 1000 + 334 = 2334 messages. Those that arrive by catch-up raise no
    // notice, so the total may be lower, but some must have come live.
    EXPECT_LE(listener->total, others);
    EXPECT_GT(listener->total, 0);
    EXPECT_EQ(storedSeq(), QString::number(chat.headSeq()));
    EXPECT_TRUE(runSync(cache->outbox()).isEmpty());
    EXPECT_GE(stream.requests(), 1000);
}
