#include "chat_sync_fixture.h"

#include "features/chat/chat_api.h"
#include "features/chat/collab_store_providers.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/sqlite_collab_store.h"
#include "features/files/transfer_controller.h"

#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

using namespace halvestra;

namespace {

const QString token = QStringLiteral("chat-sync-token");

std::vector<ProviderOverride> seams(std::shared_ptr<CountingListener> listener,
                                    std::shared_ptr<FailingStore> cache,
                                    std::vector<ProviderOverride> extra)
{
    std::vector<ProviderOverride> list{
        transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        }),
        chatMessageListenerProvider.overrideWithValue(
            std::shared_ptr<ChatMessageListener>(listener)),
        collabStoreProvider.overrideWithValue(std::shared_ptr<CollabStore>(cache)),
    };
    list.insert(list.end(), extra.begin(), extra.end());
    return list;
}

std::shared_ptr<FailingStore> cacheIn(const QString &dir)
{
    const QString path = dir + QStringLiteral("/chat-sync.sqlite");
    return std::make_shared<FailingStore>(
        std::make_shared<SqliteCollabStore>([path] { return path; }));
}

} // namespace

QCoro::Task<void> FailingStore::saveConversations(QList<Conversation> conversations)
{
    return m_inner->saveConversations(std::move(conversations));
}
QCoro::Task<void> FailingStore::deleteConversation(QString id)
{
    return m_inner->deleteConversation(std::move(id));
}
QCoro::Task<void> FailingStore::saveMessages(QList<Message> messages)
{
    if (failMessages)
        throw CollabStoreException(QStringLiteral("the disk is full"));
    return m_inner->saveMessages(std::move(messages));
}
QCoro::Task<QList<Message>> FailingStore::messages(QString conversationId, int limit,
                                                   std::optional<qint64> beforeSeq)
{
    return m_inner->messages(std::move(conversationId), limit, beforeSeq);
}
QCoro::Task<void> FailingStore::pruneMessages(QString conversationId, qint64 firstSeq,
                                              QSet<QString> keepIds, qint64 lastSeq)
{
    return m_inner->pruneMessages(std::move(conversationId), firstSeq, std::move(keepIds), lastSeq);
}
QCoro::Task<void> FailingStore::saveOutbox(OutboxEntry entry)
{
    return m_inner->saveOutbox(std::move(entry));
}
QCoro::Task<void> FailingStore::removeOutbox(QString clientMessageId)
{
    return m_inner->removeOutbox(std::move(clientMessageId));
}
QCoro::Task<void> FailingStore::saveTransfer(QString id, QJsonObject transfer)
{
    return m_inner->saveTransfer(std::move(id), std::move(transfer));
}
QCoro::Task<void> FailingStore::removeTransfer(QString id)
{
    return m_inner->removeTransfer(std::move(id));
}
QCoro::Task<void> FailingStore::write(QString key, std::optional<QString> value)
{
    return m_inner->write(std::move(key), std::move(value));
}
QCoro::Task<std::optional<QString>> FailingStore::read(QString key)
{
    return m_inner->read(std::move(key));
}
QCoro::Task<QList<Conversation>> FailingStore::conversations()
{
    return m_inner->conversations();
}
QCoro::Task<QList<OutboxEntry>> FailingStore::outbox()
{
    return m_inner->outbox();
}
QCoro::Task<QList<QJsonObject>> FailingStore::transfers()
{
    return m_inner->transfers();
}
QCoro::Task<void> FailingStore::clearChatCache()
{
    return m_inner->clearChatCache();
}
QCoro::Task<void> FailingStore::wipe()
{
    return m_inner->wipe();
}

ChatSyncTest::ChatSyncTest(std::vector<ProviderOverride> extra)
    : cache(cacheIn(cacheDir.path()))
    , app(pbx, seams(listener, cache, std::move(extra)))
{
    chat.status = QJsonObject{
        {QStringLiteral("chatEnabled"), true},
        {QStringLiteral("actor"), chat.me},
        {QStringLiteral("notice"), QJsonObject{{QStringLiteral("version"), 1}}},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("maxMessageBytes"), 4000},
                                               {QStringLiteral("maxFileBytes"), 1000},
                                               {QStringLiteral("remoteMaxFileBytes"), 1000},
                                               {QStringLiteral("maxGroupMembers"), 10},
                                               {QStringLiteral("chunkBytes"), 100}}}};
    anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    ben = chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
    x = chat.addConversation(QStringLiteral("direct"), {anna});
    y = chat.addConversation(QStringLiteral("direct"), {ben});
}

ChatSyncTest::~ChatSyncTest() = default;

void ChatSyncTest::signIn()
{
    app.container().read(collaborationProvider);
    app.signIn(pbx.apiUrl(), token);
    ASSERT_TRUE(waitUntil([&] {
        return app.container().read(collaborationClientProvider) != nullptr &&
               app.container().read(collaborationProvider)->state().status.has_value();
    }));
}

void ChatSyncTest::startLive()
{
    signIn();
    controller();
    ASSERT_TRUE(waitUntil([&] {
        return stream.openStreams() == 1 && state().link == ChatLink::live;
    })) << "streams "
        << stream.openStreams() << ", requests " << stream.requests();
}

ChatController *ChatSyncTest::controller()
{
    return app.container().read(chatControllerProvider);
}

void ChatSyncTest::setForeground(bool foreground)
{
    app.lifecycle->set(foreground ? AppLifecycleState::resumed : AppLifecycleState::paused);
}

int ChatSyncTest::syncRequests()
{
    return int(syncQueries().size());
}

QList<QString> ChatSyncTest::syncQueries()
{
    QList<QString> queries;
    for (const HttpRequest &request :
         pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/chat/sync")))
        queries.append(request.query);
    return queries;
}

std::optional<QString> ChatSyncTest::storedSeq()
{
    return runSync(cache->read(QStringLiteral("chat.lastSeq")));
}

QList<Message> ChatSyncTest::cachedMessages(const QString &conversationId)
{
    return runSync(cache->messages(conversationId, 100000, std::nullopt));
}

QJsonObject ChatSyncTest::fromAnna(const QString &text)
{
    return chat.addMessage(x, anna, text);
}

int ChatSyncTest::statusRequests()
{
    return int(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/collaboration")).size());
}

void ChatSyncTest::endStreamAndWaitForBackoff()
{
    // The status is asked for right before the wait is armed.
    const int before = statusRequests();
    stream.endBody();
    ASSERT_TRUE(waitUntil([&] { return statusRequests() > before; }));
}
