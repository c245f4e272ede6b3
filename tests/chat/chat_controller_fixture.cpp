/*
 * Seeds a fake PBX with two people and two direct conversations and gives the chat tests blocking
 * helpers to work on them. The constructor fills the PBX before any sign-in. A test then calls
 * ready(), which signs in and starts the chat, and after that may load the list or send texts. The
 * helpers look their objects up in the app's container on each call, so container, PBX and
 * controller state are shared by them all.
 */
#include "chat_controller_fixture.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/files/transfer_controller.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("chat-controller-token");

// The listener is passed in as an object, so the fixture reads heard from the same instance the
// chat writes to. The transfer queue is given as a factory because the container owns the result.
std::vector<ProviderOverride> seams(std::shared_ptr<RecordingMessageListener> listener)
{
    return {
        transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        }),
        chatMessageListenerProvider.overrideWithValue(listener),
    };
}

} // namespace

// app takes pbx and listener, so both must stay declared above it in the class: members are built
// in declaration order.
ChatControllerTest::ChatControllerTest()
    : app(pbx, seams(listener))
{
    chat.status = chat.chatOnStatus();
    anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    ben = chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
    x = chat.addConversation(QStringLiteral("direct"), {anna});
    y = chat.addConversation(QStringLiteral("direct"), {ben});
    // Subscribed here, before sign-in, so deltas also holds what ready() publishes. Tests that
    // count should take the size first or filter by kind.
    QObject::connect(app.container().read(chatBusProvider).get(), &ChatBus::published,
                     [this](const ChatDelta &delta) { deltas.append(delta); });
}

ChatControllerTest::~ChatControllerTest() = default;

void ChatControllerTest::ready()
{
    signedIn();
    startChat();
}

void ChatControllerTest::signedIn()
{
    // The status and the link are fetched in the foreground only.
    app.lifecycle->set(AppLifecycleState::resumed);
    // The result is dropped; the read makes sure the controller exists before the sign-in happens.
    app.container().read(collaborationProvider);
    app.signIn(pbx.apiUrl(), token);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(waitUntil([&] {
        return app.container().read(collaborationClientProvider) != nullptr &&
               app.container().read(collaborationProvider)->state().status.has_value();
    }));
}

void ChatControllerTest::startChat()
{
    // In the background the sync engine's loop stays off: these tests drive the operations alone.
    app.lifecycle->set(AppLifecycleState::hidden);
    // The chat starts once it is used, here with everything it needs: one build, one start.
    controller();
    // The start step restores the cache after the build.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

ChatController *ChatControllerTest::controller()
{
    return app.container().read(chatControllerProvider);
}

ScriptedTransfers *ChatControllerTest::transfers()
{
    // The unchecked cast relies on seams() putting a ScriptedTransfers behind this provider.
    return static_cast<ScriptedTransfers *>(app.container().read(transferControllerProvider));
}

std::shared_ptr<CollabStore> ChatControllerTest::store()
{
    return app.container().read(collabStoreProvider);
}

void ChatControllerTest::loadList()
{
    runSync(controller()->refreshConversations());
    ASSERT_TRUE(state().loaded);
}

// The id is looked up by text afterwards, so it comes back empty if the entry has already left the
// outbox. Give each message its own text, since the first match wins.
QString ChatControllerTest::send(const QString &conversationId, const QString &text,
                                 QList<OutboxAttachment> attachments)
{
    OutgoingContent content;
    content.text = text;
    runSync(controller()->outbox().send(conversationId, attachments, content));
    const auto queued = outboxEntry(text);
    return queued ? queued->clientMessageId : QString();
}

int ChatControllerTest::postsTo(const QString &conversationId)
{
    return int(
        pbx.server()
            .requestsTo(
                QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages").arg(conversationId))
            .size());
}

QStringList ChatControllerTest::textsAt(const QString &conversationId) const
{
    QStringList texts;
    for (const QJsonObject &message : chat.messagesOf(conversationId))
        texts.append(message.value(QStringLiteral("text")).toString());
    return texts;
}

Message ChatControllerTest::pbxMessage(const QJsonObject &json) const
{
    return Message::fromJson(json);
}

std::optional<OutboxEntry> ChatControllerTest::outboxEntry(const QString &text)
{
    // state() returns a copy, which the loop keeps alive only until it ends, so the entry is
    // handed out by value.
    for (const OutboxEntry &queued : state().outbox) {
        if (queued.text == text)
            return queued;
    }
    return std::nullopt;
}

// The file name follows the transfer id: "t1" becomes "t1.pdf".
OutboxAttachment uploadOf(const QString &transferId, std::optional<QString> nodeId)
{
    OutboxAttachment attachment;
    attachment.transferId = transferId;
    attachment.nodeId = std::move(nodeId);
    attachment.name = transferId + QStringLiteral(".pdf");
    attachment.sizeBytes = 10;
    attachment.mime = QStringLiteral("application/pdf");
    return attachment;
}
