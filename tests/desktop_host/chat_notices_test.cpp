#include "host_channel_fixture.h"

#include "features/desktop/desktop_chat_push_gateway.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/desktop_session/recording_notification_server.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Chat notices from the gateway through the real channel and host to a notification server:
// one per conversation, replaced by the next, silent with the chat sound off, withheld in quiet
// hours, and a click asks to open the conversation.
TEST(ChatNoticesOnTheBus, PostedReplacedWithheldAndOpened)
{
    REQUIRE_DESKTOP_SESSION();
    RecordingNotificationServer server;
    ASSERT_TRUE(server.start(DesktopSessionEnvironment::session()->environment()));
    HostChannel channel(DesktopSessionEnvironment::session()->bus());
    // The gateway shares the fixture's desktop system without owning it.
    const std::shared_ptr<DesktopSystem> system(std::shared_ptr<void>(), &channel.library);
    bool quiet = false;
    bool sound = true;
    DesktopChatPushGateway gateway(
        system, [&] { return quiet; }, [&] { return sound; });
    QSignalSpy opened(&gateway, &DesktopChatPushGateway::openRequested);
    const auto notifies = [&](int atLeast) {
        waitUntil([&] { return server.calls("Notify").size() >= atLeast; });
        return server.calls("Notify");
    };

    EXPECT_TRUE(runSync(gateway.requestPermission()));
    runSync(gateway.showMessage("Hi", "c1", "Anna Nowak"));
    const QJsonObject first = notifies(1).value(0);
    EXPECT_EQ(first["summary"].toString(), QStringLiteral("Anna Nowak"));
    EXPECT_EQ(first["body"].toString(), QStringLiteral("Hi"));
    EXPECT_EQ(first["hints"].toObject()["sound-name"].toString(),
              QStringLiteral("message-new-instant"));

    sound = false;
    runSync(gateway.showMessage("Are you there?", "c1", "Anna Nowak"));
    const QJsonObject second = notifies(2).value(1);
    EXPECT_EQ(second["replaces"].toInt(), first["id"].toInt());
    EXPECT_TRUE(second["hints"].toObject()["suppress-sound"].toBool());

    quiet = true;
    runSync(gateway.showMessage("Lunch?", "c2", "Piotr"));
    runSync(gateway.requestPermission()); // a round trip after the withheld message
    EXPECT_EQ(server.calls("Notify").size(), 2);

    server.invoke(uint(second["id"].toInt()), "default");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("c1"));
}

} // namespace
