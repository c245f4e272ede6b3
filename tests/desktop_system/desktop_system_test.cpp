/*
 * Drives the desktop system service over its method channel, with a handler on the host end of the
 * hub playing the native side. One test varies the host's reply and checks what the service makes
 * of it; the other has no host and expects the call to throw.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/desktop/desktop_system.h"
#include "features/host_channels/host_messenger.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(MacDesktopSystem, ReadsTheLaunchAtLoginReplies)
{
    ChannelHub hub;
    MethodChannel host(QString::fromLatin1(desktopChannelName), hub.hostEnd());
    // Captured by reference, so each pass of the loop below changes what the handler replies.
    QVariant answer;
    QVariantMap sent;
    host.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        if (call.method == u"setLaunchAtLogin")
            sent = call.argumentMap();
        reply.success(answer);
    });
    // The hub is declared before the container that refers to it and so outlives it.
    ProviderContainer container({hostMessengerProvider.overrideWithValue(&hub.libraryEnd())});
    DesktopSystem &system = *container.read(desktopSystemProvider);

    struct Case
    {
        QVariant reply;
        std::optional<bool> registered; // launchAtLogin passes null on as "cannot tell"
        bool changed;                   // setLaunchAtLogin reads null as false
    };
    for (const Case &c : {Case{true, true, true}, Case{false, false, false},
                          Case{QVariant(), std::nullopt, false}}) {
        answer = c.reply;
        EXPECT_EQ(runSync(system.launchAtLogin()), c.registered);
        EXPECT_EQ(runSync(system.setLaunchAtLogin(false)), c.changed);
        // The argument must be sent unchanged whatever the host replies.
        EXPECT_EQ(sent, (QVariantMap{{QStringLiteral("enabled"), false}}));
    }
}

TEST(MacDesktopSystem, WithoutAHostCallsFailAsAMissingService)
{
    ProviderContainer container;
    EXPECT_THROW(runSync(container.read(desktopSystemProvider)->setLaunchAtLogin(true)),
                 MissingPluginException);
}
