#pragma once

#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace halvestra {

class MethodChannel;

// Keeps the screen from dimming while video runs.
class ScreenAwakeGateway
{
public:
    virtual ~ScreenAwakeGateway();
    virtual QCoro::Task<void> keepOn(bool on) = 0;
};

// iOS asks "keepScreenOn" on the call-UI channel, Android on the lock-screen channel, with the
// bare flag; a desktop keeps its screen on by itself. A missing handler or a platform error
// changes nothing.
class NativeScreenAwakeGateway final : public ScreenAwakeGateway
{
public:
    NativeScreenAwakeGateway(AppOs os, std::shared_ptr<MethodChannel> callUi,
                             std::shared_ptr<MethodChannel> lockScreen);
    QCoro::Task<void> keepOn(bool on) override;

private:
    AppOs m_os;
    std::shared_ptr<MethodChannel> m_callUi;
    std::shared_ptr<MethodChannel> m_lockScreen;
};

extern const Provider<std::shared_ptr<ScreenAwakeGateway>> screenAwakeGatewayProvider;

} // namespace halvestra
