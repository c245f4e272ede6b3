#pragma once

#include "features/chat/chat_push_gateway.h"

#include <QList>
#include <QString>

#include <optional>

// A chat notice as the gateway was asked to show it.
struct ShownNotice
{
    QString title;
    QString body;
    QString conversationId;
};

// The chat's notification gateway of a system with notices: it records what it is asked and
// lets the test open a conversation as a click on a notice would.
class RecordingChatGateway final : public halvestra::ChatPushGateway
{
    Q_OBJECT
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<halvestra::ChatOpenRequest>> takeOpenRequest() override;
    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<std::optional<QString>> pushKey() override;
    halvestra::PushTokenKind tokenKind() const override { return halvestra::PushTokenKind::apns; }
    QCoro::Task<void> setActiveConversation() override;
    QCoro::Task<void> showMessage(QString body, QString conversationId, QString title) override;

    void click(const QString &conversationId)
    {
        Q_EMIT openRequested(halvestra::ChatOpenRequest{conversationId});
    }

    bool available = true;
    bool granted = true;
    std::optional<halvestra::ChatOpenRequest> launchRequest;
    int permissionAsks = 0;
    int activeUpdates = 0;
    QList<ShownNotice> shown;
};
