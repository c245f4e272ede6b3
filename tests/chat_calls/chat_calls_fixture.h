#pragma once

#include "chat/chat_test_app.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_push_gateway.h"
#include "features/phone/phone_state.h"
#include "runtime/clock/chat_time.h"
#include "support/chat_notices/recording_chat_gateway.h"
#include "support/chat_store/forwarding_collab_store.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A cache file whose reads of the given keys wait until the test releases them.
class GatedStore final : public ForwardingCollabStore
{
public:
    explicit GatedStore(std::shared_ptr<halvestra::CollabStore> inner);

    QSet<QString> heldKeys;
    void release();

    QCoro::Task<std::optional<QString>> read(QString key) override;

private:
    bool m_released = false;
};

// The chat of a signed-in person against the fake PBX over pinned loopback TLS: chat, its live
// stream, the call history and the team directory; a real cache file, the manual clock, a phone
// whose state the test sets and the recording gateway. The user talks with Anna (number 102,
// also reachable at 202) in conversation x, with Ben (103) in y, and with both in group g.
class ChatCallsTest : public ::testing::Test
{
protected:
    ChatCallsTest();
    ~ChatCallsTest() override;

    // Signs in and waits until the status is known and the link ready.
    void signIn();
    // Signs in, builds the chat and waits until its stream is live.
    void startLive();
    halvestra::ChatController *chatController();
    void setForeground(bool foreground);
    void setPhone(halvestra::PhoneStatus status);
    // The content start of this device (none: full access).
    void setContentFrom(std::optional<halvestra::ChatTime> from);
    int historyRequests();
    QList<QString> historyQueries();
    std::optional<QString> stored(const QString &key);
    void store(const QString &key, const QString &value);

    // A history record of a call with a number at a moment of the manual clock's day.
    static QJsonObject historyCall(const QString &id, const QString &number, const QDateTime &at,
                                   bool missed = true);
    QDateTime now() const;

    FakePbx pbx;
    FakePbxChat chat{pbx};
    FakePbxChatStream stream{pbx, chat};
    FakePbxHistory history{pbx};
    FakePbxDirectory directory{pbx};
    std::shared_ptr<RecordingChatGateway> gateway = std::make_shared<RecordingChatGateway>();
    std::shared_ptr<GatedStore> cache;
    ChatTestApp app;
    QString anna;
    QString ben;
    QString x;
    QString y;
    QString g;
};
