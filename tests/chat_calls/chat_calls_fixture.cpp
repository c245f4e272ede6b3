/*
 * Sets up the world that the chat tests run in: a fake PBX seeded with two people and three
 * conversations, and an app whose providers for transfers, phone, push gateway, cache and content
 * start are replaced. The constructor seeds the server, and signIn() or startLive() then brings
 * the app up against it. The gateway and the cache are held by both the test and the app, so a
 * test can preload, delay or inspect what the app uses. The other helpers change app state or read
 * back what the server and the cache received.
 */
#include "chat_calls_fixture.h"

#include "features/chat/calls/call_sources.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/native_chat_message_listener.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/files/transfer_controller.h"
#include "runtime/providers/controller.h"

#include "support/phone/phone_state_stand_in.h"
#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <QDir>

using namespace halvestra;

namespace {

const QString token = QStringLiteral("chat-calls-token");

// The provider override in seams() watches this state, so set() reaches the app's content start
// even after sign-in.
class ContentStart final : public StateController<std::optional<ChatTime>>
{
public:
    void set(std::optional<ChatTime> from) { setState(from); }
};

const ControllerProvider<ContentStart> contentStartProvider([](Ref &) {
    return std::make_unique<ContentStart>();
});

std::vector<ProviderOverride> seams(std::shared_ptr<RecordingChatGateway> gateway,
                                    std::shared_ptr<GatedStore> cache)
{
    return {
        transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        }),
        PhoneStateStandIn::provider(),
        chatPushGatewayProvider.overrideWithValue(std::shared_ptr<ChatPushGateway>(gateway)),
        chatMessageListenerProvider.overrideWith(
            [](Ref &ref) -> std::shared_ptr<ChatMessageListener> {
                return std::make_shared<NativeChatMessageListener>(ref.container());
            }),
        collabStoreProvider.overrideWithValue(std::shared_ptr<CollabStore>(cache)),
        callContentFromProvider.overrideWith(
            [](Ref &ref) { return ref.watch(contentStartProvider); }),
    };
}

// The lambda captures the path by value because the store may ask for it after this function has
// returned.
std::shared_ptr<GatedStore> gatedCacheIn(const QString &dir)
{
    const QString path = dir + QStringLiteral("/chat-calls.sqlite");
    return std::make_shared<GatedStore>(
        std::make_shared<SqliteCollabStore>([path] { return path; }));
}

// Gives each fixture its own folder, so no test finds rows of an earlier one: the first gets "1",
// the next "2". The static parent directory lives until the process ends, longer than any store in
// it.
QString cacheFolder()
{
    static QTemporaryDir dir;
    static int runs = 0;
    const QString folder = dir.filePath(QString::number(++runs));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

GatedStore::GatedStore(std::shared_ptr<CollabStore> inner)
    : ForwardingCollabStore(std::move(inner))
{}

// One-way: once released, later reads of held keys pass straight through.
void GatedStore::release()
{
    m_released = true;
}

// The key is checked once, on entry. Adding it to heldKeys later does not hold a running read, and
// removing it does not free a waiting one; only release() does.
QCoro::Task<std::optional<QString>> GatedStore::read(QString key)
{
    if (heldKeys.contains(key)) {
        // Polled on the event loop: the test releases the gate while other work goes on.
        while (!m_released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    // The inner read starts after the gate opens, so a value written during the wait is the one
    // returned.
    auto reading = inner()->read(key);
    co_return co_await std::move(reading);
}

// Members are built in declaration order, so app comes last, after the PBX, gateway and cache it
// takes, and is destroyed before them.
ChatCallsTest::ChatCallsTest()
    : cache(gatedCacheIn(cacheFolder()))
    , app(pbx, seams(gateway, cache))
{
    // The fake PBX dates messages by the wall clock; the app's clock starts there too.
    app.clock.setNow(QDateTime::currentDateTimeUtc());
    chat.status = chat.chatOnStatus();
    anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    ben = chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
    x = chat.addConversation(QStringLiteral("direct"), {anna});
    y = chat.addConversation(QStringLiteral("direct"), {ben});
    g = chat.addConversation(QStringLiteral("group"), {anna, ben}, QStringLiteral("Team"));
    // Two directory entries share the personId "p-anna", which ties both 102 and 202 to Anna.
    QJsonObject annaMember = FakePbxDirectory::member("s-102", "Anna", "102", "available");
    annaMember.insert(QStringLiteral("personId"), QStringLiteral("p-anna"));
    QJsonObject annaSecondLine = FakePbxDirectory::member("s-202", "Anna", "202", "available");
    annaSecondLine.insert(QStringLiteral("personId"), QStringLiteral("p-anna"));
    QJsonObject benMember = FakePbxDirectory::member("s-103", "Ben", "103", "available");
    benMember.insert(QStringLiteral("personId"), QStringLiteral("p-ben"));
    directory.team = QJsonArray{annaMember, annaSecondLine, benMember};
}

ChatCallsTest::~ChatCallsTest() = default;

// A failed ASSERT leaves only this helper, not the calling test, which then runs on without a
// session.
void ChatCallsTest::signIn()
{
    app.container().read(collaborationProvider);
    app.signIn(pbx.apiUrl(), token);
    ASSERT_TRUE(waitUntil([&] {
        return app.container().read(collaborationClientProvider) != nullptr &&
               app.container().read(collaborationProvider)->state().status.has_value();
    }));
}

// Waits for both ends: the server counts one open stream, and the controller reports itself live
// with its conversations loaded.
void ChatCallsTest::startLive()
{
    signIn();
    chatController();
    ASSERT_TRUE(waitUntil([&] {
        return stream.openStreams() == 1 && chatController()->state().link == ChatLink::live &&
               chatController()->state().loaded;
    }));
}

ChatController *ChatCallsTest::chatController()
{
    return app.container().read(chatControllerProvider);
}

void ChatCallsTest::setForeground(bool foreground)
{
    app.lifecycle->set(foreground ? AppLifecycleState::resumed : AppLifecycleState::paused);
}

void ChatCallsTest::setPhone(PhoneStatus status)
{
    auto *phone = static_cast<PhoneStateStandIn *>(app.container().read(phoneControllerProvider));
    phone->set(PhoneState::withoutCall(status));
}

void ChatCallsTest::setContentFrom(std::optional<ChatTime> from)
{
    app.container().read(contentStartProvider)->set(from);
}

int ChatCallsTest::historyRequests()
{
    return int(historyQueries().size());
}

QList<QString> ChatCallsTest::historyQueries()
{
    QList<QString> queries;
    for (const HttpRequest &request :
         pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")))
        queries.append(request.query);
    return queries;
}

// Goes through the gate as well: a key in heldKeys stays pending here until release() is called.
std::optional<QString> ChatCallsTest::stored(const QString &key)
{
    return runSync(cache->read(key));
}

// Writes are not gated, so this also works for held keys and before sign-in.
void ChatCallsTest::store(const QString &key, const QString &value)
{
    runSync(cache->write(key, value));
}

QJsonObject ChatCallsTest::historyCall(const QString &id, const QString &number,
                                       const QDateTime &at, bool missed)
{
    return FakePbxHistory::call(id, QStringLiteral("inbound"), number, at,
                                missed ? QStringLiteral("no_answer") : QStringLiteral("answered"));
}

QDateTime ChatCallsTest::now() const
{
    return app.clock.now();
}
