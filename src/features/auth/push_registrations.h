#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>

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

// One step of another feature's that sign-in runs without knowing the feature.
using SessionStep = std::function<QCoro::Task<void>()>;

// What other features keep on this device for the signed-in user: `forget` runs before a new
// session is stored (registration markers), `wipe` when a session ends or gives way to another
// (cached data). Each feature adds its steps where the app's container is made.
struct SessionHooks
{
    QList<SessionStep> forget;
    QList<SessionStep> wipe;
};

// Wipes this device's collaboration data: every `wipe` step of the session hooks, in order.
using CollaborationWipe = std::function<QCoro::Task<void>()>;

extern const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider;
// None until the composition root adds the features' steps.
extern const Provider<SessionHooks> sessionHooksProvider;
extern const Provider<CollaborationWipe> collaborationWipeProvider;

} // namespace halvestra
