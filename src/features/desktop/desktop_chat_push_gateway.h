#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace halvestra {

class DesktopSystem;
struct DesktopNoticeEvent;

// Chat messages as desktop notices: one notice per conversation ("chat-" and its id, so a newer
// message replaces the older notice), withheld in quiet hours, silent with the chat sound off.
// Any action on a notice it posted asks to open that conversation.
class DesktopChatPushGateway : public QObject
{
    Q_OBJECT
public:
    // Both functions are asked at each message: the preferences may change at any time.
    DesktopChatPushGateway(std::shared_ptr<DesktopSystem> system, std::function<bool()> quietNow,
                           std::function<bool()> chatSound, QObject *parent = nullptr);

    // Whether notices may be shown.
    QCoro::Task<bool> requestPermission();
    // Posts the conversation's notice and waits for the post; a failed post reaches the caller.
    QCoro::Task<void> showMessage(QString body, QString conversationId, QString title);

    static QString noticeId(const QString &conversationId);

Q_SIGNALS:
    // The user acted on one of this gateway's notices, an older one of the conversation too.
    void openRequested(const QString &conversationId);

private:
    void onNoticeEvent(const DesktopNoticeEvent &event);

    std::shared_ptr<DesktopSystem> m_system;
    std::function<bool()> m_quietNow;
    std::function<bool()> m_chatSound;
    QHash<QString, QString> m_conversationOfNotice; // entries are never removed
};

// The gateway over this run's desktop system, its preferences and its clock, as the chat's
// gateway provider builds it on the desktop.
std::shared_ptr<DesktopChatPushGateway> makeDesktopChatPushGateway(Ref &ref);

} // namespace halvestra
