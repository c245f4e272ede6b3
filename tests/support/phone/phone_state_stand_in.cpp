#include "support/phone/phone_state_stand_in.h"

#include "features/phone/call_haptics.h"
#include "platform/call_ui/desktop_call_ui_gateway.h"
#include "platform/lock_screen/lock_screen_gateway.h"
#include "platform/network/network_watch.h"
#include "platform/push/push_wake_gateway.h"
#include "runtime/clock/app_clock.h"
#include "support/phone/scripted_phone_engine.h"

using namespace halvestra;

namespace {

class NoHaptics final : public CallHaptics
{
public:
    void play(CallHaptic) override {}
};

class UnreportedLifecycle final : public AppLifecycle
{
public:
    // No state is ever reported, so code reading it has to cope with an unknown lifecycle.
    std::optional<AppLifecycleState> state() const override { return std::nullopt; }
};

PhoneControllerDependencies inertDependencies()
{
    PhoneControllerDependencies d;
    d.engine = std::make_shared<ScriptedPhoneEngine>();
    d.callUi = std::make_shared<DesktopCallUiGateway>();
    d.wake = std::make_shared<NativePushWakeGateway>();
    d.lockScreen = std::make_shared<NativeLockScreenGateway>();
    d.haptics = std::make_shared<NoHaptics>();
    d.network = std::make_shared<NetworkWatch>();
    d.lifecycle = std::make_shared<UnreportedLifecycle>();
    d.clock = std::make_shared<SystemClock>();
    d.random = secureRandomByte;
    return d;
}

} // namespace

PhoneStateStandIn::PhoneStateStandIn(ProviderContainer &container)
    : PhoneController(container, inertDependencies())
{}

QCoro::Task<void> PhoneStateStandIn::start(std::optional<PhoneError>)
{
    // The error passed in is ignored and the state stays as it was. QCoro tasks start eagerly, so
    // the call counts even before it is awaited.
    ++starts;
    co_return;
}

ProviderOverride PhoneStateStandIn::provider()
{
    return phoneControllerProvider.overrideWith([](Ref &ref) -> std::unique_ptr<PhoneController> {
        return std::make_unique<PhoneStateStandIn>(ref.container());
    });
}
