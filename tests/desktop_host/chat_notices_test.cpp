#include "host_channel_fixture.h"

#include "features/chat/chat_push_gateway.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "features/desktop/desktop_chat_push_gateway.h"
#include "support/desktop_session/desktop_session_environment.h"
#include "support/desktop_session/recording_notification_server.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Chat notices from the chat's gateway, as its provider picks it on the desktop, through the
// real channel and host to a notification server: one per conversation, replaced by the next,
// silent with the chat sound off, withheld in quiet hours, and a click asks to open the
// conversation. No push credentials on the desktop.
TEST(ChatNoticesOnTheBus, PostedReplacedWithheldAndOpened)
{
    REQUIRE_DESKTOP_SESSION();
    RecordingNotificationServer server;
    ASSERT_TRUE(server.start(DesktopSessionEnvironment::session()->environment()));
    HostChannel channel(DesktopSessionEnvironment::session()->bus());
    // The gateway shares the fixture's desktop system without owning it.
    const std::shared_ptr<DesktopSystem> system(std::shared_ptr<void>(), &channel.library);
    QDateTime now(QDate(2025, 3, 14), QTime(7, 0), Qt::LocalTime);
    ProviderContainer container(
        {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos}),
         secureKeyValueStorageProvider.overrideWithValue(
             std::make_shared<InMemorySecureKeyValueStorage>()),
         desktopSystemProvider.overrideWithValue(system), chatPushGatewayOfThisSystem(),
         desktopClockProvider.overrideWithValue([&now] { return now; })});
    const std::shared_ptr<ChatPushGateway> gateway = container.read(chatPushGatewayProvider);
    auto *preferences = container.read(desktopPreferencesProvider);
    QSignalSpy opened(gateway.get(), &ChatPushGateway::openRequested);
    const auto notifies = [&](int atLeast) {
        waitUntil([&] { return server.calls("Notify").size() >= atLeast; });
        return server.calls("Notify");
    };

    EXPECT_TRUE(gateway->isAvailable());
    EXPECT_EQ(runSync(gateway->token()), std::nullopt);
    EXPECT_EQ(runSync(gateway->pushKey()), std::nullopt);
    EXPECT_EQ(runSync(gateway->takeOpenRequest()), std::nullopt);
    EXPECT_TRUE(runSync(gateway->requestPermission()));
    runSync(gateway->showMessage("Hi", "c1", "Anna Nowak"));
    const QJsonObject first = notifies(1).value(0);
    EXPECT_EQ(first["summary"].toString(), QStringLiteral("Anna Nowak"));
    EXPECT_EQ(first["body"].toString(), QStringLiteral("Hi"));
    EXPECT_EQ(first["hints"].toObject()["sound-name"].toString(),
              QStringLiteral("message-new-instant"));

    runSync(preferences->update([](DesktopPreferences p) {
        p.chatSound = false;
        return p;
    }));
    runSync(gateway->showMessage("Are you there?", "c1", "Anna Nowak"));
    const QJsonObject second = notifies(2).value(1);
    EXPECT_EQ(second["replaces"].toInt(), first["id"].toInt());
    EXPECT_TRUE(second["hints"].toObject()["suppress-sound"].toBool());

    runSync(preferences->quietUntil(now.addSecs(3600)));
    runSync(gateway->showMessage("Lunch?", "c2", "Piotr"));
    runSync(gateway->requestPermission()); // a round trip after the withheld message
    EXPECT_EQ(server.calls("Notify").size(), 2);

    server.invoke(uint(second["id"].toInt()), "default");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).value<ChatOpenRequest>(), ChatOpenRequest{QStringLiteral("c1")});
}

} // namespace
