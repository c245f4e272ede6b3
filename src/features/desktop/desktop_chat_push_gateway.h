#pragma once

#include "features/chat/chat_push_gateway.h"

#include <QHash>

#include <functional>

namespace halvestra {

class DesktopSystem;
struct DesktopNoticeEvent;

// Chat messages as desktop notices: one notice per conversation ("chat-" and its id, so a newer
// message replaces the older notice), withheld in quiet hours, silent with the chat sound off.
// Any action on a notice it posted asks to open that conversation. The desktop has no remote
// push: no token, no push key and no open request pending from the start.
class DesktopChatPushGateway final : public ChatPushGateway
{
    Q_OBJECT
public:
    // Both functions are asked at each message: the preferences may change at any time.
    DesktopChatPushGateway(std::shared_ptr<DesktopSystem> system, std::function<bool()> quietNow,
                           std::function<bool()> chatSound, QObject *parent = nullptr);

    bool isAvailable() const override { return true; }
    // Whether notices may be shown.
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<ChatOpenRequest>> takeOpenRequest() override;
    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<std::optional<QString>> pushKey() override;
    PushTokenKind tokenKind() const override { return PushTokenKind::apns; }
    QCoro::Task<void> setActiveConversation() override;
    // Posts the conversation's notice and waits for the post; a failed post reaches the caller.
    QCoro::Task<void> showMessage(QString body, QString conversationId, QString title) override;

    static QString noticeId(const QString &conversationId);

private:
    void onNoticeEvent(const DesktopNoticeEvent &event);

    std::shared_ptr<DesktopSystem> m_system;
    std::function<bool()> m_quietNow;
    std::function<bool()> m_chatSound;
    QHash<QString, QString> m_conversationOfNotice; // entries are never removed
};

// The gateway over this run's desktop system, its preferences and its clock.
std::shared_ptr<DesktopChatPushGateway> makeDesktopChatPushGateway(Ref &ref);

// Chat's push gateway as the app's container is made with it: the desktop notices on a computer,
// chat's stand-by gateway on a phone.
ProviderOverride chatPushGatewayOfThisSystem();

} // namespace halvestra
