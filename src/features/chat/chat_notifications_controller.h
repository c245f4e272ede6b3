#pragma once

#include "features/chat/chat_push_gateway.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace halvestra {

// Wires the chat's notification gateway to the app for the whole run: a notice the user opens
// shows its conversation (once the collaboration status is known), the gateway hears which
// conversation is on screen, and after activation the push registration follows the token and
// the collaboration link. Without an available gateway it does nothing.
class ChatNotificationsController : public StateController<std::monostate>
{
    Q_OBJECT
public:
    explicit ChatNotificationsController(ProviderContainer &container);
    ~ChatNotificationsController() override;

    // Subscribes to the gateway and the app state it follows.
    void begin(std::shared_ptr<ChatPushGateway> gateway);
    // The first call asks for permission to notify and, when granted, registers for push.
    QCoro::Task<void> activate();

    bool activated() const { return m_activated; }
    std::optional<ChatOpenRequest> pending() const { return m_pending; }

private:
    void open(const ChatOpenRequest &request);
    void flush();
    QCoro::Task<void> takePending();
    QCoro::Task<void> publishActive();
    QCoro::Task<void> sync();
    void syncInBackground();

    ProviderContainer &m_container;
    std::shared_ptr<ChatPushGateway> m_gateway;
    std::optional<ChatOpenRequest> m_pending;
    bool m_activated = false;
};

extern const ControllerProvider<ChatNotificationsController> chatNotificationsProvider;

} // namespace halvestra
