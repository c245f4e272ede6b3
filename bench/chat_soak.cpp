// A soak of chat, run by hand (bench/chat_soak.sh): the app's chat against the fake PBX over
// loopback TLS and a real cache file, in rounds. Each round brings 1,000 live events (messages of
// colleagues over 50 conversations) with 10 drops of the event stream (half cut between frames,
// half inside one), 10 messages sent through the outbox while the fake PBX fails every fifth post
// (a refusal, or the message stored and the answer lost), and ends with the app's chat started
// anew over the same cache. After each round every message the PBX holds must be in the cache
// once, every sent message on the PBX once, and the outbox empty. It prints resident memory, open
// file descriptors and threads after the warm-up rounds and every tenth round, and at the end how
// they grew after the warm-up. The fake PBX shares the process and keeps every message and event
// it made, about 3 KB each (heaptrack shows its postMessage and renderMessage as the growing
// sites), so the resident memory grows by about 3 MB a round on its side alone. Exit status 1 on
// a lost or doubled message or a step that stalled.
//   chat_soak [rounds, default 100]
#include "support/process_figures.h"

#include "chat/chat_test_app.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/sync/chat_backoff.h"
#include "features/files/transfer_controller.h"
#include "runtime/async/unawaited.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>
#include <map>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr int conversationCount = 50;
constexpr int eventsPerRound = 1000;
constexpr int dropsPerRound = 10;
constexpr int sendsPerRound = 10;
constexpr int warmUpRounds = 10;
constexpr auto stepWait = 60s;
const QString token = QStringLiteral("chat-soak-token");

// Counts the notices the chat raises, per message id: a message notified twice came twice.
class CountingListener final : public ChatMessageListener
{
public:
    void onIncomingMessage(const Message &message, const std::optional<Conversation> &) override
    {
        ++notices[message.id];
    }
    QHash<QString, int> notices;
};

// Every fifth post of a message fails: alternately refused as busy, and stored with its answer
// lost (the connection closes), so the outbox sends it again under the same client id.
class FailingPosts
{
public:
    FailingPosts(FakePbx &pbx, FakePbxChat &chat)
    {
        pbx.server().route("POST", QStringLiteral("/api/v1/mobile/chat/conversations/*/messages"),
                           [this, &pbx, &chat](const HttpRequest &request) {
                               if (!pbx.sessions.contains(pbx.tokenOf(request)))
                                   return HttpResponse::error(
                                       401, QStringLiteral("MOBILE_SESSION_INVALID"),
                                       QStringLiteral("The session is not valid."));
                               const QString conversationId = request.path.split(u'/').value(6);
                               const QJsonObject body = request.json().toObject();
                               if (++posts % 5 != 0)
                                   return HttpResponse::json(chat.receive(conversationId, body));
                               if ((posts / 5) % 2 == 1) {
                                   ++refused;
                                   return HttpResponse::error(503, QStringLiteral("CHAT_BUSY"),
                                                              QStringLiteral("Busy."));
                               }
                               ++answersLost;
                               chat.receive(conversationId, body);
                               return HttpResponse::ofMode(HttpResponse::Mode::close);
                           });
    }
    int posts = 0;
    int refused = 0;
    int answersLost = 0;
};

void print(const char *when, int round, const processwatch::ProcessFigures &f)
{
    std::printf("%s %d: rss=%.1f MB fds=%d threads=%d\n", when, round, f.rssMb, f.fds, f.threads);
    std::fflush(stdout);
}

class Soak
{
public:
    Soak()
        : m_chat(m_pbx)
        , m_stream(m_pbx, m_chat)
        , m_posts(m_pbx, m_chat)
        , m_app(m_pbx,
                {transferControllerProvider.overrideWith(
                     [](Ref &) -> std::unique_ptr<TransferController> {
                         return std::make_unique<ScriptedTransfers>();
                     }),
                 chatMessageListenerProvider.overrideWithValue(
                     std::shared_ptr<ChatMessageListener>(m_listener)),
                 // Reconnects at once: the soak is about what a drop loses, not how long it waits.
                 chatBackoffProvider.overrideWithValue(
                     ChatBackoff([](int) { return std::chrono::milliseconds(0); }))})
    {
        m_chat.status = m_chat.chatOnStatus();
        m_chat.conversationPageSize = conversationCount;
        for (int i = 0; i < conversationCount; ++i) {
            m_people.append(
                m_chat.addPerson(QStringLiteral("Person %1").arg(i), QString::number(200 + i)));
            m_conversations.append(
                m_chat.addConversation(QStringLiteral("direct"), {m_people.last()}));
        }
    }

    // Signs the chat in and waits until its stream is live; false when it stalls.
    bool start()
    {
        m_app.container().read(collaborationProvider);
        m_app.signIn(m_pbx.apiUrl(), token);
        controller();
        return settled([&] { return live(); });
    }

    // One round; the failed step, or nothing.
    const char *round(int n)
    {
        const int eventsPerDrop = eventsPerRound / dropsPerRound;
        for (int drop = 0; drop < dropsPerRound; ++drop) {
            for (int e = 0; e < eventsPerDrop; ++e) {
                const int where = int(m_random.bounded(conversationCount));
                if (e == eventsPerDrop / 2) {
                    // A drop between frames, or one that cuts the next frame somewhere inside.
                    if (drop % 2 == 0)
                        m_stream.cut();
                    else
                        m_stream.cutNextPushAfter(m_random.bounded(1, 600));
                }
                m_chat.addMessage(m_conversations.at(where), m_people.at(where),
                                  QStringLiteral("round %1 event %2").arg(n).arg(drop * 100 + e));
                // Events reach a stream only while one is open; the rest come by catch-up.
                if (e % 10 == 0)
                    QCoreApplication::processEvents();
            }
            if (!settled([&] { return live(); }))
                return "reconnect";
            if (drop < sendsPerRound) {
                const QString text = QStringLiteral("sent %1.%2").arg(n).arg(drop);
                OutgoingContent content;
                content.text = text;
                const QString where = m_conversations.at(int(m_random.bounded(conversationCount)));
                runSync(controller()->outbox().send(where, {}, content));
                m_sent.insert(text, 0);
            }
        }
        if (!settled([&] { return caughtUp(); }))
            return "catch-up and outbox";
        if (const char *wrong = checkRound())
            return wrong;
        m_app.restart();
        if (!start())
            return "restart";
        return nullptr;
    }

    // Every message of the PBX in the cache once (from `sinceSeq` of each conversation on), sent
    // texts once each on both sides, nothing notified twice; the failed check, or nothing.
    const char *check(const QHash<QString, qint64> &sinceSeq)
    {
        const QString me = m_chat.me.value(QStringLiteral("id")).toString();
        const std::shared_ptr<CollabStore> cache = m_app.container().read(collabStoreProvider);
        QHash<QString, int> sentOnPbx;
        QHash<QString, int> sentInCache;
        for (const QString &conversationId : m_conversations) {
            const qint64 since = sinceSeq.value(conversationId);
            QSet<QString> pbxIds;
            for (const QJsonObject &message : m_chat.messagesOf(conversationId)) {
                if (message.value(QStringLiteral("seq")).toInteger() <= since)
                    continue;
                pbxIds.insert(message.value(QStringLiteral("id")).toString());
                const QJsonObject author = message.value(QStringLiteral("author")).toObject();
                if (author.value(QStringLiteral("id")).toString() == me)
                    ++sentOnPbx[message.value(QStringLiteral("text")).toString()];
            }
            // Newest first: the first message at or below `since` ends the new ones.
            const QList<Message> cached =
                runSync(cache->messages(conversationId, int(pbxIds.size()) + 100, std::nullopt));
            qsizetype newOnes = 0;
            for (const Message &message : cached) {
                if (message.seq <= since)
                    break;
                ++newOnes;
                if (!pbxIds.remove(message.id))
                    return "a cached message the PBX does not hold, or one cached twice";
                if (m_sent.contains(message.text.value_or(QString())))
                    ++sentInCache[*message.text];
            }
            if (!pbxIds.isEmpty()) {
                std::printf("%s: %lld of the PBX's messages not in the cache\n",
                            qPrintable(conversationId), static_cast<long long>(pbxIds.size()));
                return "a message lost";
            }
            m_checkedSeq[conversationId] = newOnes ? cached.first().seq : since;
        }
        for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
            if (it.value() < 0)
                continue; // checked in an earlier round
            if (sentOnPbx.value(it.key()) != 1 || sentInCache.value(it.key()) != 1) {
                std::printf("\"%s\": %d on the PBX, %d in the cache\n", qPrintable(it.key()),
                            sentOnPbx.value(it.key()), sentInCache.value(it.key()));
                return "a sent message lost or doubled";
            }
        }
        if (!runSync(cache->outbox()).isEmpty())
            return "the outbox kept a delivered message";
        for (auto it = m_listener->notices.cbegin(); it != m_listener->notices.cend(); ++it) {
            if (it.value() != 1)
                return "a message notified twice";
        }
        return nullptr;
    }
    // What arrived since the last round.
    const char *checkRound()
    {
        const char *wrong = check(m_checkedSeq);
        // Sent texts once checked stay in the list for the final check only.
        for (auto it = m_sent.begin(); it != m_sent.end(); ++it)
            it.value() = -1;
        return wrong;
    }
    // Everything, from the first message on.
    const char *checkAll()
    {
        for (auto it = m_sent.begin(); it != m_sent.end(); ++it)
            it.value() = 0;
        return check({});
    }

    void report() const
    {
        qint64 messages = 0;
        for (const QString &conversationId : m_conversations)
            messages += m_chat.messagesOf(conversationId).size();
        std::printf("%lld messages on the PBX (%lld sent by the app), %d stream requests, %d posts "
                    "(%d refused, %d stored with the answer lost), %d failed entries sent again\n",
                    static_cast<long long>(messages), static_cast<long long>(m_sent.size()),
                    m_stream.requests(), m_posts.posts, m_posts.refused, m_posts.answersLost,
                    m_retried);
    }

private:
    ChatController *controller() { return m_app.container().read(chatControllerProvider); }

    bool live()
    {
        return m_stream.openStreams() == 1 && controller()->state().link == ChatLink::live;
    }
    bool caughtUp()
    {
        return live() && controller()->appliedSeq() == m_chat.headSeq() &&
               controller()->state().outbox.isEmpty();
    }

    // Waits for the condition while the app's clock moves on: the zero back-off and the
    // outbox's 5-s retry are timers of that clock. A message the outbox gave up on is sent
    // again, as the user would.
    bool settled(const std::function<bool()> &done)
    {
        return waitUntil(
            [&] {
                if (done())
                    return true;
                for (const OutboxEntry &entry : controller()->state().outbox) {
                    if (!entry.failed) {
                        m_retrying.remove(entry.clientMessageId);
                    } else if (!m_retrying.contains(entry.clientMessageId)) {
                        m_retrying.insert(entry.clientMessageId);
                        ++m_retried;
                        unawaited(controller()->outbox().retry(entry.clientMessageId),
                                  ignoreTaskError);
                    }
                }
                m_app.clock.advance(controller()->state().outbox.isEmpty() ? 0ms : 5s);
                return false;
            },
            stepWait);
    }

    FakePbx m_pbx;
    FakePbxChat m_chat;
    FakePbxChatStream m_stream;
    FailingPosts m_posts;
    std::shared_ptr<CountingListener> m_listener = std::make_shared<CountingListener>();
    ChatTestApp m_app;
    QStringList m_people;
    QStringList m_conversations;
    // Sent texts: 0 until checked, then -1.
    QHash<QString, int> m_sent;
    // Per conversation, the newest message checked.
    QHash<QString, qint64> m_checkedSeq;
    QSet<QString> m_retrying;
    QRandomGenerator m_random{76};
    int m_retried = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    Soak soak;
    if (!soak.start()) {
        std::printf("the chat did not go live\n");
        return 1;
    }
    std::map<int, processwatch::ProcessFigures> samples;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int n = 1; n <= rounds; ++n) {
        if (const char *failed = soak.round(n)) {
            std::printf("round %d failed: %s\n", n, failed);
            soak.report();
            return 1;
        }
        if (n == warmUpRounds || n % 10 == 0 || n == rounds) {
            samples[n] = processwatch::processFigures();
            print("after round", n, samples[n]);
        }
    }
    soak.report();
    std::printf("%d rounds in %.0f s\n", rounds, elapsed.elapsed() / 1000.0);
    // After the last figures: reading the whole cache costs memory of its own.
    if (const char *wrong = soak.checkAll()) {
        std::printf("final check failed: %s\n", wrong);
        return 1;
    }
    std::printf("every message once in the cache, every sent message once on the PBX\n");
    if (samples.count(warmUpRounds) && rounds > warmUpRounds) {
        const processwatch::ProcessFigures &base = samples.at(warmUpRounds);
        const processwatch::ProcessFigures &end = samples.rbegin()->second;
        std::printf("growth after round %d to round %d: rss %+.1f %% fds %+d threads %+d\n",
                    warmUpRounds, rounds, 100.0 * (end.rssMb - base.rssMb) / base.rssMb,
                    end.fds - base.fds, end.threads - base.threads);
    }
    return 0;
}
