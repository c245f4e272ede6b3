#pragma once

#include "platform/push/push_token_kind.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace halvestra {

// A request to open a conversation from a chat notification.
struct ChatOpenRequest
{
    QString conversationId;
    bool operator==(const ChatOpenRequest &) const = default;
};

inline size_t qHash(const ChatOpenRequest &request, size_t seed = 0)
{
    return qHash(request.conversationId, seed);
}

// The one way chat notifications leave the app: showing a message, hearing which one the user
// opened and, on systems with remote push, the device's push credentials.
class ChatPushGateway : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False: nothing is wired to notifications and push registration does nothing.
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    // The request pending when the app started, given once.
    virtual QCoro::Task<std::optional<ChatOpenRequest>> takeOpenRequest() = 0;
    // None: no remote push.
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    virtual QCoro::Task<std::optional<QString>> pushKey() = 0;
    virtual PushTokenKind tokenKind() const = 0;
    // The conversation on screen or the foreground changed.
    virtual QCoro::Task<void> setActiveConversation() = 0;
    virtual QCoro::Task<void> showMessage(QString body, QString conversationId, QString title) = 0;

Q_SIGNALS:
    void openRequested(const halvestra::ChatOpenRequest &request);
    void tokenChanged();
};

// The stand-by gateway of systems without chat notifications: it shows nothing, opens nothing
// and never has a token.
class NativeChatPushGateway final : public ChatPushGateway
{
    Q_OBJECT
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<ChatOpenRequest>> takeOpenRequest() override;
    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<std::optional<QString>> pushKey() override;
    PushTokenKind tokenKind() const override { return PushTokenKind::apns; }
    QCoro::Task<void> setActiveConversation() override;
    QCoro::Task<void> showMessage(QString body, QString conversationId, QString title) override;
};

// The stand-by gateway; the app's container puts the desktop notices' gateway in its place on
// computers (`chatPushGatewayOfThisSystem`).
extern const Provider<std::shared_ptr<ChatPushGateway>> chatPushGatewayProvider;

} // namespace halvestra
