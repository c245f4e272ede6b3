/*
 * Sends the keep-screen-on flag over the channel that fits the operating system. The provider
 * supplies the OS and both channels, and keepOn picks one of them at each call.
 */
#include "features/host_channels/screen_awake_gateway.h"

#include "channels/method_channel.h"
#include "features/host_channels/call_ui_channel.h"
#include "features/host_channels/lock_screen_channel.h"

namespace halvestra {

ScreenAwakeGateway::~ScreenAwakeGateway() = default;

NativeScreenAwakeGateway::NativeScreenAwakeGateway(AppOs os, std::shared_ptr<MethodChannel> callUi,
                                                   std::shared_ptr<MethodChannel> lockScreen)
    : m_os(os)
    , m_callUi(std::move(callUi))
    , m_lockScreen(std::move(lockScreen))
{}

QCoro::Task<void> NativeScreenAwakeGateway::keepOn(bool on)
{
    // This local pointer also keeps the chosen channel alive while the reply is awaited.
    std::shared_ptr<MethodChannel> channel;
    if (m_os == AppOs::ios)
        channel = m_callUi;
    else if (m_os == AppOs::android)
        channel = m_lockScreen;
    // Null on systems other than iOS and Android, where the task finishes without sending
    // anything.
    if (!channel)
        co_return;
    auto call = channel->invokeMethod(QStringLiteral("keepScreenOn"), on);
    // Other exception types are not caught and reach whoever awaits the task.
    try {
        co_await std::move(call);
    } catch (const MissingPluginException &) {
    } catch (const PlatformException &) {
    }
}

const Provider<std::shared_ptr<ScreenAwakeGateway>> screenAwakeGatewayProvider(
    [](Ref &ref) -> std::shared_ptr<ScreenAwakeGateway> {
        const AppOs os = ref.watch(platformCapabilitiesProvider).os;
        return std::make_shared<NativeScreenAwakeGateway>(os, ref.watch(callUiChannelProvider),
                                                          ref.watch(lockScreenChannelProvider));
    },
    {false, "screenAwakeGateway"});

} // namespace halvestra
