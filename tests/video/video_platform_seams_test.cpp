// The camera permission and screen-awake seams on every system: desktops grant and do nothing,
// phones ask the permission service and the native channels, whose absence or errors are quiet.
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/host_channels/screen_awake_gateway.h"
#include "features/phone/camera_permission.h"
#include "platform/permissions/runtime_permissions.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The tests place scripted ends behind the two gateways and check both the result and who was
// asked. For the camera, this class stands in for the permission service, returning a preset
// answer and counting the questions. For the screen, a hub joins a library-side channel to a
// host-side one, whose handler records the calls it receives. The gateway methods are coroutines,
// so runSync finishes each one before the recorded values are read.
class ScriptedPermissions final : public RuntimePermissions
{
public:
    PermissionStatus answer = PermissionStatus::granted;
    int asked = 0;
    QCoro::Task<PermissionStatus> request(RuntimePermission permission) override
    {
        // The check sits inside the fake, so a question about another permission fails the test
        // whichever answer is set.
        EXPECT_EQ(permission, RuntimePermission::camera);
        ++asked;
        co_return answer;
    }
};

} // namespace

TEST(CameraPermissionSeam, PhonesAskTheServiceDesktopsGrantAtOnce)
{
    // Limited access is enough for the camera, so it maps to granted like full access. The
    // remaining four statuses, provisional among them, all map to denied.
    const std::pair<PermissionStatus, CameraAccess> answers[] = {
        {PermissionStatus::granted, CameraAccess::granted},
        {PermissionStatus::limited, CameraAccess::granted},
        {PermissionStatus::denied, CameraAccess::denied},
        {PermissionStatus::permanentlyDenied, CameraAccess::denied},
        {PermissionStatus::restricted, CameraAccess::denied},
        {PermissionStatus::provisional, CameraAccess::denied},
    };
    for (const auto &[status, access] : answers) {
        auto permissions = std::make_shared<ScriptedPermissions>();
        permissions->answer = status;
        PlatformCameraPermission phone(true, permissions);
        EXPECT_EQ(runSync(phone.request()), access);
        EXPECT_EQ(permissions->asked, 1);
    }
    auto permissions = std::make_shared<ScriptedPermissions>();
    // The service is set to refuse, so a granted result can't have come from it; the zero count
    // confirms that it was not consulted.
    permissions->answer = PermissionStatus::denied;
    PlatformCameraPermission desktop(false, permissions);
    EXPECT_EQ(runSync(desktop.request()), CameraAccess::granted);
    EXPECT_EQ(permissions->asked, 0) << "no prompt on a desktop";
}

TEST(ScreenAwakeSeam, EachSystemAsksItsOwnChannelWithTheBareFlag)
{
    for (const AppOs os : {AppOs::ios, AppOs::android, AppOs::macos, AppOs::windows}) {
        ChannelHub callUiHub;
        ChannelHub lockScreenHub;
        QList<std::pair<QString, QVariant>> callUiCalls;
        QList<std::pair<QString, QVariant>> lockScreenCalls;
        MethodChannel callUiHost(callUiChannelName, callUiHub.hostEnd());
        callUiHost.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
            callUiCalls.append({call.method, call.arguments});
            reply.success();
        });
        MethodChannel lockScreenHost(lockScreenChannelName, lockScreenHub.hostEnd());
        lockScreenHost.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
            lockScreenCalls.append({call.method, call.arguments});
            reply.error(QStringLiteral("busy")); // a platform error is ignored
        });
        // Both channels are supplied on each system, so what decides between them is the os
        // argument and not which channel happens to exist.
        NativeScreenAwakeGateway gateway(
            os, std::make_shared<MethodChannel>(callUiChannelName, callUiHub.libraryEnd()),
            std::make_shared<MethodChannel>(lockScreenChannelName, lockScreenHub.libraryEnd()));
        runSync(gateway.keepOn(true));
        runSync(gateway.keepOn(false));
        // The argument is the plain boolean, not a map with a named entry, and the order must be
        // on, then off.
        const QList<std::pair<QString, QVariant>> expected{{"keepScreenOn", true},
                                                           {"keepScreenOn", false}};
        // iOS uses the call UI channel alone and Android the lock screen channel alone. For macOS
        // and Windows both comparisons expect an empty list. The Android calls complete although
        // their host answers with an error.
        EXPECT_EQ(callUiCalls, os == AppOs::ios ? expected : decltype(expected){});
        EXPECT_EQ(lockScreenCalls, os == AppOs::android ? expected : decltype(expected){});
    }
    // Without a native handler nothing fails.
    ChannelHub silent;
    // The null call UI channel is acceptable for Android, which uses the other one. That one has
    // no host handler, and the call must still finish.
    NativeScreenAwakeGateway gateway(
        AppOs::android, nullptr,
        std::make_shared<MethodChannel>(lockScreenChannelName, silent.libraryEnd()));
    runSync(gateway.keepOn(true));
}
