/*
 * Sets up a signed-in chat against the fake PBX and offers the helpers the sync tests share. The
 * constructor swaps in a counting listener, a store that can fail and scripted transfers, then
 * seeds two people and two conversations before anything connects. A test calls startLive, or
 * signIn followed by controller() when it needs to act in between. Afterwards it looks at the
 * three sides: requests the server recorded, the controller's state, and the cache read back
 * through the store.
 */
#include "chat_sync_fixture.h"

#include "features/chat/chat_api.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/chat/store/sqlite_connection.h"
#include "features/files/transfer_controller.h"

#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

using namespace halvestra;

namespace {

const QString token = QStringLiteral("chat-sync-token");

// The fixed overrides come first and those of the derived fixture are appended after them.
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

const QString cacheName = QStringLiteral("/chat-sync.sqlite");

// The limit is shared with the fixture rather than copied, so a test can change it while the store
// is in use.
std::shared_ptr<FailingStore> cacheIn(const QString &dir,
                                      std::shared_ptr<std::atomic<qint64>> pageLimit)
{
    const QString path = dir + cacheName;
    return std::make_shared<FailingStore>(std::make_shared<SqliteCollabStore>(
        [path] { return path; },
        [pageLimit](SqliteConnection &db) {
            // SQLite's own ceiling stands for none.
            const qint64 chosen = pageLimit->load();
            const QByteArray pages = QByteArray::number(chosen > 0 ? chosen : 4294967294);
            db.exec(QByteArray("PRAGMA max_page_count=" + pages).constData());
        }));
}

} // namespace

// Not a coroutine: it throws during the call itself, before the inner store is reached, so a
// failed save writes nothing.
QCoro::Task<void> FailingStore::saveMessages(QList<Message> messages)
{
    if (failMessages)
        throw CollabStoreException(QStringLiteral("the disk is full"));
    return inner()->saveMessages(std::move(messages));
}

// Uses pbx, listener, cacheDir and cachePageLimit, which the class declares ahead of cache and
// app. Moving them below would hand over members not yet constructed.
ChatSyncTest::ChatSyncTest(std::vector<ProviderOverride> extra)
    : cache(cacheIn(cacheDir.path(), cachePageLimit))
    , app(pbx, seams(listener, cache, std::move(extra)))
{
    chat.status = chat.chatOnStatus();
    anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    ben = chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
    x = chat.addConversation(QStringLiteral("direct"), {anna});
    y = chat.addConversation(QStringLiteral("direct"), {ben});
}

ChatSyncTest::~ChatSyncTest() = default;

void ChatSyncTest::signIn()
{
    // Reading a provider creates it, so the collaboration controller already exists when the
    // session begins.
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
    // Called for its effect: the first read creates the chat controller, which then starts syncing
    // and opens the stream.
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

// Counts what the server has recorded, so tests take the value before a step and compare
// afterwards.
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

QString ChatSyncTest::cachePath() const
{
    return cacheDir.path() + cacheName;
}

QList<Message> ChatSyncTest::cachedMessages(const QString &conversationId)
{
    // The limit is far above what the tests write, so one read returns the whole conversation.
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
    // The count is taken before the stream ends; taken later, it could already include the request
    // this waits for.
    stream.endBody();
    ASSERT_TRUE(waitUntil([&] { return statusRequests() > before; }));
}
