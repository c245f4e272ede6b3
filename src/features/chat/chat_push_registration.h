#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace halvestra {

class ApiClient;
class ChatPushGateway;
class SecureKeyValueStorage;

// Registers the device's chat push credentials with the vendor's push relay and the PBX, once
// per token; the marker "halvestra.chat_push.synced" in secure storage remembers the last one.
class ChatPushRegistration
{
public:
    ChatPushRegistration(std::shared_ptr<ChatPushGateway> gateway,
                         std::shared_ptr<SecureKeyValueStorage> storage,
                         std::shared_ptr<ApiClient> relay);
    virtual ~ChatPushRegistration() = default;

    // Deletes the marker, so the next sync registers again; storage errors reach the caller.
    virtual QCoro::Task<void> forget();
    // Registers over the collaboration client when the gateway has a token and a key that are
    // not registered yet. A refused request ends the sync quietly.
    QCoro::Task<void> sync(std::shared_ptr<ApiClient> collaborationClient);

private:
    std::shared_ptr<ChatPushGateway> m_gateway;
    std::shared_ptr<SecureKeyValueStorage> m_storage;
    std::shared_ptr<ApiClient> m_relay;
};

extern const Provider<std::shared_ptr<ChatPushRegistration>> chatPushRegistrationProvider;

} // namespace halvestra
