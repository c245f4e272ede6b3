#pragma once

#include "chat/chat_test_app.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/store/collab_store.h"

#include "support/chat_store/forwarding_collab_store.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

// Counts the notices the chat raises, per message id.
class CountingListener final : public halvestra::ChatMessageListener
{
public:
    void onIncomingMessage(const halvestra::Message &message,
                           const std::optional<halvestra::Conversation> &) override
    {
        ++notices[message.id];
        ++total;
    }
    QHash<QString, int> notices;
    int total = 0;
};

// The cache file, with message writes that fail while the test says so.
class FailingStore final : public ForwardingCollabStore
{
public:
    explicit FailingStore(std::shared_ptr<halvestra::CollabStore> inner)
        : ForwardingCollabStore(std::move(inner))
    {}
    bool failMessages = false;

    QCoro::Task<void> saveMessages(QList<halvestra::Message> messages) override;
};

// The chat sync engine of a signed-in user with chat enabled, against the fake PBX's chat and
// its live event stream over pinned loopback TLS, a real cache file and the manual clock. Two
// conversations exist on the PBX: x (with Anna) and y (with Ben).
class ChatSyncTest : public ::testing::Test
{
protected:
    explicit ChatSyncTest(std::vector<halvestra::ProviderOverride> extra = {});
    ~ChatSyncTest() override;

    // Signs in and waits until the status is known and the link ready.
    void signIn();
    // Builds the chat and waits until its stream is open and live.
    void startLive();
    halvestra::ChatController *controller();
    halvestra::ChatState state() { return controller()->state(); }
    std::optional<halvestra::Conversation> conversation(const QString &id)
    {
        return state().byId(id);
    }
    void setForeground(bool foreground);
    // Ends the open stream normally and waits until the engine waits to reconnect.
    void endStreamAndWaitForBackoff();
    int statusRequests();
    // Requests to the sync feed so far.
    int syncRequests();
    QList<QString> syncQueries();
    // The stored "chat.lastSeq".
    std::optional<QString> storedSeq();
    // The cache file.
    QString cachePath() const;
    // Cached messages of a conversation (newest first).
    QList<halvestra::Message> cachedMessages(const QString &conversationId);
    // A message by Anna in x, as the PBX records it; the event pushed live when streams are open.
    QJsonObject fromAnna(const QString &text);

    FakePbx pbx;
    FakePbxChat chat{pbx};
    FakePbxChatStream stream{pbx, chat};
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
    QTemporaryDir cacheDir;
    // A page limit the cache's writer applies before each write, as a full disk refuses pages;
    // 0 for none.
    std::shared_ptr<std::atomic<qint64>> cachePageLimit = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<FailingStore> cache;
    ChatTestApp app;
    QString anna;
    QString ben;
    QString x;
    QString y;
};
