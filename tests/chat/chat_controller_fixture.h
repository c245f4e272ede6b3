#pragma once

#include "chat_test_app.h"

#include "features/chat/chat_bus.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_message_listener.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/transfers/scripted_transfers.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

// Every live message the chat hands to the notifications, with its conversation as listed.
class RecordingMessageListener final : public halvestra::ChatMessageListener
{
public:
    void onIncomingMessage(const halvestra::Message &message,
                           const std::optional<halvestra::Conversation> &conversation) override
    {
        heard.append({message, conversation});
    }
    QList<std::pair<halvestra::Message, std::optional<halvestra::Conversation>>> heard;
};

// The chat controller of a signed-in user with chat enabled, against the fake PBX's chat over
// pinned TLS, a real cache file, the manual clock and a scripted transfer queue. Two
// conversations exist on the PBX: x (with Anna) and y (with Ben).
class ChatControllerTest : public ::testing::Test
{
protected:
    ChatControllerTest();
    ~ChatControllerTest() override;

    // Signs in and waits until the chat controller of the ready link has started.
    void ready();
    // The two halves of ready(): the link ready and the status known, then the chat started.
    void signedIn();
    void startChat();
    halvestra::ChatController *controller();
    halvestra::ChatState state() { return controller()->state(); }
    ScriptedTransfers *transfers();
    std::shared_ptr<halvestra::CollabStore> store();
    // The conversation list from the PBX.
    void loadList();
    // Chat deltas published since the test began.
    QList<halvestra::ChatDelta> deltas;

    // Sends a text through the controller and waits until it is stored and queued.
    QString send(const QString &conversationId, const QString &text,
                 QList<halvestra::OutboxAttachment> attachments = {});
    // The POSTs of messages the fake PBX received for the conversation.
    int postsTo(const QString &conversationId);
    // The texts the PBX holds for the conversation, in seq order.
    QStringList textsAt(const QString &conversationId) const;
    // A message of the conversation as the PBX would send it.
    halvestra::Message pbxMessage(const QJsonObject &json) const;
    // An entry of the outbox by its text.
    std::optional<halvestra::OutboxEntry> outboxEntry(const QString &text);

    FakePbx pbx;
    FakePbxChat chat{pbx};
    std::shared_ptr<RecordingMessageListener> listener =
        std::make_shared<RecordingMessageListener>();
    ChatTestApp app;
    QString anna;
    QString ben;
    QString x;
    QString y;
};

// An attachment that waits for the transfer; one with a node is ready.
halvestra::OutboxAttachment uploadOf(const QString &transferId,
                                     std::optional<QString> nodeId = std::nullopt);
