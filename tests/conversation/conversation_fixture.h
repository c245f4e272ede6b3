#pragma once

#include "chat/chat_test_app.h"

#include "features/chat/chat_controller.h"
#include "features/chat/message.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_conversation.h"
#include "support/transfers/scripted_transfers.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// The chat of a signed-in user against the fake PBX over pinned TLS, with a real cache file, the
// manual clock, a scripted transfer queue and the attachment space the test chooses (none at
// first). Conversation x (with Anna) has its pages written by the test; y (with Ben) is the
// fake's own.
class ConversationFixture : public ::testing::Test
{
protected:
    ConversationFixture();
    // With more providers replaced (the platform a view test runs as).
    explicit ConversationFixture(std::vector<halvestra::ProviderOverride> more);
    ~ConversationFixture() override;

    // The collaboration link is ready and the status known.
    void signedIn();
    // The chat controller of the session, started.
    halvestra::ChatController *chatController();
    ScriptedTransfers *transfers();
    std::shared_ptr<halvestra::CollabStore> store();

    // Messages in the cache as the PBX would have sent them.
    void seed(const QList<QJsonObject> &messages);
    // The seqs x's messages 1..n have (or those given), in the PBX's form.
    QList<QJsonObject> messagesOf(const QList<qint64> &seqs) const;
    // The seqs the cache holds for the conversation, ascending.
    QList<qint64> cachedSeqs(const QString &conversationId);
    // The cache refuses every new outbox row from now on.
    void refuseOutboxRows();
    // Every message request of x fails without an HTTP answer from now on.
    void offline();

    FakePbx pbx;
    FakePbxChat chat{pbx};
    // The attachment space the file spaces would give; none when there is none.
    std::shared_ptr<std::optional<QString>> attachmentSpace =
        std::make_shared<std::optional<QString>>();
    ChatTestApp app;
    QString anna;
    QString ben;
    QString x;
    QString y;
    std::unique_ptr<FakePbxConversation> pages;
};

// Seqs from..to, both included.
QList<qint64> seqRange(qint64 from, qint64 to);
QList<qint64> seqsOf(const QList<halvestra::Message> &messages);
