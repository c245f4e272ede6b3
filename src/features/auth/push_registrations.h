#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace halvestra {

class SecureKeyValueStorage;

// The call-wake push registration as sign-in needs it: forgetting the synced marker makes the
// next token sync register again. The telephony subsystem builds the rest around it.
class PushRegistration
{
public:
    explicit PushRegistration(std::shared_ptr<SecureKeyValueStorage> storage);
    virtual ~PushRegistration() = default;
    // Deletes "halvestra.push.synced_token"; a storage error passes to the caller.
    virtual QCoro::Task<void> forget();
    // Registers the call-wake push token with the vendor's relay. No push service reaches this
    // machine, so there is no token to register: completes at once without any request.
    virtual QCoro::Task<void> sync();

private:
    std::shared_ptr<SecureKeyValueStorage> m_storage;
};

// The chat push registration, likewise ("halvestra.chat_push.synced").
class ChatPushRegistration
{
public:
    explicit ChatPushRegistration(std::shared_ptr<SecureKeyValueStorage> storage);
    virtual ~ChatPushRegistration() = default;
    virtual QCoro::Task<void> forget();

private:
    std::shared_ptr<SecureKeyValueStorage> m_storage;
};

// Wipes this device's collaboration data (cache database, file folders). Nothing to wipe until
// the collaboration core exists; it replaces this default.
using CollaborationWipe = std::function<QCoro::Task<void>()>;

extern const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider;
extern const Provider<std::shared_ptr<ChatPushRegistration>> chatPushRegistrationProvider;
extern const Provider<CollaborationWipe> collaborationWipeProvider;

} // namespace halvestra
