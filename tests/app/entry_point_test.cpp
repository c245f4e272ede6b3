/*
 * Starts the application library in the test process through its C entry point and checks what it
 * does to a plain QWidget handed over as the host window. The fixture plays the native host: it
 * owns the window, the argument storage and a ChannelHub whose library end goes to the entry
 * point, while a test can answer from the host end. Building of the interface continues after
 * start() returns 0, so tests first wait for the root widget to appear in the window.
 */
#include "app/app_host.h"
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/host_interface.h"
#include "channels/method_channel.h"

#include "design/pbx_overlay_layer.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QFontDatabase>
#include <QWidget>

#include <gtest/gtest.h>

extern "C" int halvestra_app_main(const HvHost *host);

using namespace halvestra;

namespace {

// The library started the way the native host starts it, in this process.
class EntryPointTest : public ::testing::Test
{
protected:
    ChannelHub hub;
    QWidget window;
    // Owns the bytes that argv points into. Both are members, so the pointers stay valid after
    // start() returns.
    QByteArrayList argumentBytes;
    std::vector<char *> argv;

    int start(QStringList arguments)
    {
        for (const QString &a : arguments)
            argumentBytes << a.toLocal8Bit();
        for (QByteArray &a : argumentBytes)
            argv.push_back(a.data());
        const HvHost host{hostAbiVersion, exportMessenger(hub.libraryEnd()), &window,
                          int(argv.size()), argv.data()};
        return halvestra_app_main(&host);
    }
    // Runs before the fixture's members are destroyed, so the application shuts down while the hub
    // and the window still exist.
    void TearDown() override { AppHost::shutdown(); }
};

TEST_F(EntryPointTest, PreparesShowsAndFillsTheWindow)
{
    ASSERT_EQ(start({"halvestra"}), 0);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>("halvestra-root"); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Halvestra");
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
    EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    // The embedded faces are known and the overlay layer sits above the root, window-sized.
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Geist")));
    auto *overlay = window.findChild<PbxOverlayLayer *>();
    // The lookup happens once, after the root exists; only the overlay's geometry is waited for.
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(waitUntil([&] { return overlay->geometry() == window.rect(); }));
}

TEST_F(EntryPointTest, InTheBackgroundNothingIsShownAndClosingHides)
{
    ASSERT_EQ(start({"halvestra", "--background"}), 0);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>("halvestra-root"); }));
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_FALSE(window.close()); // closing is prevented ...
    // ... and the window hides instead, once the stored preferences say it keeps running.
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST_F(EntryPointTest, TheLibraryReachesTheHostChannels)
{
    MethodChannel hostDesktop(desktopChannelName, hub.hostEnd());
    // Echoes the method name, so getting "prepareNotices" back shows that call and reply both
    // crossed the hub.
    hostDesktop.setMethodCallHandler(
        [](const MethodCall &call, MethodReply reply) { reply.success(call.method); });
    ASSERT_EQ(start({"halvestra", "--background"}), 0);
    ASSERT_NE(AppHost::messenger(), nullptr);
    MethodChannel library(desktopChannelName, *AppHost::messenger());
    EXPECT_EQ(runSync(library.invokeMethod("prepareNotices")), "prepareNotices");
    MethodChannel updates(updatesChannelName, *AppHost::messenger());
    // The test sets a handler for the desktop channel alone, so a call on this one ends in an
    // exception instead of hanging.
    EXPECT_THROW(runSync(updates.invokeMethod("check")), MissingPluginException);
}

TEST_F(EntryPointTest, RefusesAnotherInterfaceVersion)
{
    const HvHost host{hostAbiVersion + 1, exportMessenger(hub.libraryEnd()), &window, 0, nullptr};
    EXPECT_NE(halvestra_app_main(&host), 0);
    EXPECT_NE(halvestra_app_main(nullptr), 0);
}

} // namespace
