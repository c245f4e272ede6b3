// Resident memory of the open conversations: the chat restored from a cache of 100,000 messages
// over 200 conversations, five conversations opened and each paged back ten times from the
// cache (the PBX is out of reach), beside the same run over an empty cache. Only the
// conversation list and the open windows should stay in memory, so the two runs should differ
// by well under 10 MB. Each run is a process of its own, so neither inherits the other's heap:
//   conversation_memory [messages]      prints both figures and their difference
//   conversation_memory --fill FILE N   writes N messages into a new cache file
//   conversation_memory --measure FILE  runs the scenario over the file and prints its RSS in kB

#include "features/chat/chat_sources.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/conversation.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"

#include "support/run_sync.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <memory>

using namespace halvestra;

namespace {

constexpr int conversationCount = 200;
constexpr int openedConversations = 5;
constexpr int pagesBack = 10;

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Nothing listens on the discard port of loopback: every request fails at once without an
// answer, as when the PBX is out of reach, and the conversations page back from the cache.
class UnreachablePbx final : public HttpAdapter
{
public:
    QSslConfiguration sslConfiguration() const override
    {
        return QSslConfiguration::defaultConfiguration();
    }
};

int fill(const QString &path, int messageCount)
{
    SqliteCollabStore cache([path] { return path; });
    const ChatTime start = *ChatTime::parse(u"2025-01-06T08:00:00Z");
    QList<Conversation> conversations;
    QList<ActorRef> people;
    for (int i = 0; i < conversationCount; ++i) {
        ActorRef person{uuid(), QStringLiteral("Colleague %1 Nowak-Kowalska").arg(i),
                        QString::number(100 + i), ActorKind::person, ActorState::active};
        people.append(person);
        Conversation conversation;
        conversation.id = uuid();
        conversation.peer = person;
        conversation.updatedAt = start;
        conversations.append(conversation);
    }
    if (messageCount > 0)
        runSync(cache.saveConversations(conversations));
    QList<Message> batch;
    for (int i = 0; i < messageCount; ++i) {
        Message message;
        message.id = uuid();
        message.conversationId = conversations.at(i % conversationCount).id;
        message.seq = i / conversationCount + 1;
        message.author = people.at(i % conversationCount);
        message.text = QStringLiteral("Dzień dobry <@%1>, przesyłam notatki ze spotkania nr %2 i "
                                      "proszę o uwagi do piątku.")
                           .arg(message.author.id)
                           .arg(i);
        message.mentions.append(message.author);
        message.createdAt = ChatTime::fromMicros(start.micros() + qint64(i) * 7000123);
        batch.append(message);
        if (batch.size() == 500 || i + 1 == messageCount) {
            runSync(cache.saveMessages(batch));
            batch.clear();
        }
    }
    // An empty cache still has its file and tables.
    runSync(cache.write(QStringLiteral("chat.lastSeq"), QString::number(messageCount)));
    return 0;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int measure(const QString &path)
{
    ProviderContainer container({
        collabStoreProvider.overrideWithValue(
            std::make_shared<SqliteCollabStore>([path] { return path; })),
        collaborationClientProvider.overrideWithValue(std::make_shared<ApiClient>(
            QStringLiteral("http://127.0.0.1:9/api"), std::make_shared<UnreachablePbx>(),
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; })),
    });
    // The chat's restore: the conversation list and the outbox stay in memory for the run.
    const auto cache = collabStoreIn(container);
    const QList<Conversation> conversations = runSync(cache->conversations());
    const QList<OutboxEntry> outbox = runSync(cache->outbox());
    std::vector<std::unique_ptr<ConversationController>> open;
    // Over the empty cache the same five pages open, with nothing to show: both runs take the
    // same roads through the cache and the network.
    for (int i = 0; i < openedConversations; ++i) {
        const QString id = i < conversations.size() ? conversations.at(i).id : uuid();
        open.push_back(std::make_unique<ConversationController>(container, id));
        runSync(open.back()->load());
        for (int page = 0; page < pagesBack; ++page)
            runSync(open.back()->loadOlder());
    }
    qsizetype held = 0;
    for (const auto &conversation : open)
        held += conversation->state().messages.size();
    std::printf("%lld %lld %lld\n", residentKilobytes(),
                qint64(conversations.size() + outbox.size()), qint64(held));
    return 0;
}

QStringList run(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return QString::fromUtf8(child.readAllStandardOutput())
        .simplified()
        .split(u' ', Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--fill"))
        return fill(args.at(2), args.at(3).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("--measure"))
        return measure(args.at(2));

    const int messages = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("full.sqlite"));
    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    run({QStringLiteral("--fill"), full, QString::number(messages)});
    run({QStringLiteral("--fill"), empty, QStringLiteral("0")});
    const QStringList withCache = run({QStringLiteral("--measure"), full});
    const QStringList withoutCache = run({QStringLiteral("--measure"), empty});
    if (withCache.size() != 3 || withoutCache.size() != 3) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const qint64 fullKb = withCache.at(0).toLongLong();
    const qint64 emptyKb = withoutCache.at(0).toLongLong();
    QTextStream out(stdout);
    out << "cache of " << messages << " messages over " << conversationCount
        << " conversations: " << withCache.at(2) << " messages open in " << openedConversations
        << " conversations, RSS " << fullKb << " kB\n"
        << "empty cache: RSS " << emptyKb << " kB\n"
        << "difference: " << (fullKb - emptyKb) / 1024.0 << " MB (aim: under 10 MB)\n";
    return 0;
}
