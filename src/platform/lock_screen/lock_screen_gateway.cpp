/*
 * Completes both lock-screen requests without waiting for anything: the show request has no effect
 * and the unlock request answers true. The provider hands the implementation out behind the
 * abstract interface.
 */
#include "platform/lock_screen/lock_screen_gateway.h"

namespace halvestra {

LockScreenGateway::~LockScreenGateway() = default;

QCoro::Task<void> NativeLockScreenGateway::showOverLockScreen(bool)
{
    co_return;
}

QCoro::Task<bool> NativeLockScreenGateway::askToUnlock()
{
    co_return true;
}

const Provider<std::shared_ptr<LockScreenGateway>> lockScreenGatewayProvider([](Ref &) {
    return std::shared_ptr<LockScreenGateway>(std::make_shared<NativeLockScreenGateway>());
});

} // namespace halvestra
