/*
 * Sets up what the conversation tests share: a fake PBX with two direct conversations, an app
 * whose providers are partly replaced by doubles, and helpers that write and read the real cache.
 * seams() supplies the replacements when the app is built. signedIn() then brings up the link,
 * while seed() and cachedSeqs() go through the store and work without it.
 */
#include "conversation_fixture.h"

#include "features/chat/chat_message_listener.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/files/attachment_space.h"
#include "features/files/transfer_controller.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("conversation-token");

// No notices in these tests: every live message is only heard.
class SilentListener final : public ChatMessageListener
{
public:
    void onIncomingMessage(const Message &, const std::optional<Conversation> &) override {}
};

// Reads the holder at each call, so a test can choose or clear the space after the app is built.
// The shared pointer comes in by value and is kept in the coroutine's frame, so it stays valid
// until the task ends.
QCoro::Task<std::optional<FileSpace>> chosenSpace(std::shared_ptr<std::optional<QString>> space)
{
    if (!*space)
        co_return std::nullopt;
    FileSpace chosen;
    chosen.id = **space;
    co_return chosen;
}

std::vector<ProviderOverride> seams(std::shared_ptr<std::optional<QString>> space,
                                    std::vector<ProviderOverride> more = {})
{
    std::vector<ProviderOverride> list{
        transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        }),
        chatMessageListenerProvider.overrideWithValue(std::make_shared<SilentListener>()),
        attachmentSpaceProvider.overrideWithValue(
            [space](std::optional<QString>) { return chosenSpace(space); }),
    };
    for (ProviderOverride &o : more)
        list.push_back(std::move(o));
    return list;
}

} // namespace

ConversationFixture::ConversationFixture()
    : ConversationFixture(std::vector<ProviderOverride>{})
{}

// pbx and attachmentSpace are declared before app in the class, so both are constructed when
// seams() gets the pointer. Moving app above them would hand it a holder that does not exist yet.
ConversationFixture::ConversationFixture(std::vector<ProviderOverride> more)
    : app(pbx, seams(attachmentSpace, std::move(more)))
{
    chat.status = chat.chatOnStatus();
    anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    ben = chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
    x = chat.addConversation(QStringLiteral("direct"), {anna});
    y = chat.addConversation(QStringLiteral("direct"), {ben});
    pages = std::make_unique<FakePbxConversation>(pbx, chat, x, anna);
}

ConversationFixture::~ConversationFixture() = default;

void ConversationFixture::signedIn()
{
    app.container().read(collaborationProvider);
    app.signIn(pbx.apiUrl(), token);
    // The link checks the PBX over TLS first, which takes a while on a busy machine.
    ASSERT_TRUE(waitUntil(
        [&] {
            return app.container().read(collaborationClientProvider) != nullptr &&
                   app.container().read(collaborationProvider)->state().status.has_value();
        },
        20s));
}

ChatController *ConversationFixture::chatController()
{
    return app.container().read(chatControllerProvider);
}

ScriptedTransfers *ConversationFixture::transfers()
{
    // The cast is unchecked and relies on seams() making a ScriptedTransfers for this provider; if
    // that override changes, this has to change with it.
    return static_cast<ScriptedTransfers *>(app.container().read(transferControllerProvider));
}

std::shared_ptr<CollabStore> ConversationFixture::store()
{
    return app.container().read(collabStoreProvider);
}

void ConversationFixture::seed(const QList<QJsonObject> &messages)
{
    QList<Message> parsed;
    for (const QJsonObject &json : messages)
        parsed.append(Message::fromJson(json));
    runSync(store()->saveMessages(parsed));
}

QList<QJsonObject> ConversationFixture::messagesOf(const QList<qint64> &seqs) const
{
    QList<QJsonObject> messages;
    for (const qint64 seq : seqs)
        messages.append(pages->message(seq));
    return messages;
}

QList<qint64> ConversationFixture::cachedSeqs(const QString &conversationId)
{
    // The limit lies far above the seeded counts, so the whole conversation is read rather than
    // one page.
    QList<qint64> seqs = seqsOf(runSync(store()->messages(conversationId, 100000, std::nullopt)));
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

void ConversationFixture::refuseOutboxRows()
{
    // The value read does not matter: the call makes the store open its database, whose connection
    // is then found by name prefix. database(name, false) does not open a closed connection, so
    // the isOpen() check shows that the store did.
    runSync(store()->read(QStringLiteral("open")));
    QSqlDatabase db;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(u"collab-cache-"))
            db = QSqlDatabase::database(name, false);
    }
    ASSERT_TRUE(db.isOpen());
    QSqlQuery trigger(db);
    // RAISE(ABORT) fails the insert and leaves the rows already in outbox. The trigger is part of
    // the schema, so it stays in the cache file, and a second call would fail here because the
    // name exists.
    ASSERT_TRUE(
        trigger.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON outbox "
                                    "BEGIN SELECT RAISE(ABORT, 'the disk refused the row'); END")));
}

void ConversationFixture::offline()
{
    pages->answerMessagesWith(HttpResponse::ofMode(HttpResponse::Mode::close), -1);
}

QList<qint64> seqRange(qint64 from, qint64 to)
{
    QList<qint64> seqs;
    for (qint64 seq = from; seq <= to; ++seq)
        seqs.append(seq);
    return seqs;
}

// Keeps the order and any repeats, so comparing with seqRange also checks sorting and duplicates.
QList<qint64> seqsOf(const QList<Message> &messages)
{
    QList<qint64> seqs;
    for (const Message &message : messages)
        seqs.append(message.seq);
    return seqs;
}
