#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace halvestra {

// The phone's lock screen: whether the call screen may show over it, and unlocking before a
// screen that needs the unlocked device.
class LockScreenGateway
{
public:
    virtual ~LockScreenGateway();
    virtual QCoro::Task<void> showOverLockScreen(bool show) = 0;
    // Whether the user may go on to a screen that needs the unlocked device.
    virtual QCoro::Task<bool> askToUnlock() = 0;
};

// No lock screen stands between this app and its user: showing over it changes nothing and
// unlocking is granted at once.
class NativeLockScreenGateway final : public LockScreenGateway
{
public:
    QCoro::Task<void> showOverLockScreen(bool show) override;
    QCoro::Task<bool> askToUnlock() override;
};

extern const Provider<std::shared_ptr<LockScreenGateway>> lockScreenGatewayProvider;

} // namespace halvestra
