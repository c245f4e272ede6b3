#pragma once

#include "features/chat/chat_push_registration.h"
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

// Wipes this device's collaboration data: the cache database, then the files' local folders.
using CollaborationWipe = std::function<QCoro::Task<void>()>;

extern const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider;
extern const Provider<CollaborationWipe> collaborationWipeProvider;

} // namespace halvestra
