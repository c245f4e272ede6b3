// Chat notices end to end: a colleague's message on the fake PBX's live stream goes through the
// chat sync engine, the chat's notice rules and the desktop's chat gateway, over the real channel
// and host, to a notification server on the session's bus; the desktop preferences decide its
// sound and quiet hours, and a click on it asks the router for the conversation.
#include "chat/chat_test_app.h"
#include "desktop_host/host_channel_fixture.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_message_listener.h"
#include "features/chat/chat_notifications_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/native_chat_message_listener.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/files/transfer_controller.h"
#include "l10n/locale_controller.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include "features/desktop/desktop_chat_push_gateway.h"
#include "support/desktop_session/desktop_session_environment.h"
#include "support/desktop_session/recording_notification_server.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

TEST(ChatNoticesEndToEnd, ALiveMessageBecomesANoticeThatOpensItsConversation)
{
    REQUIRE_DESKTOP_SESSION();
    DesktopTestSession *session = DesktopSessionEnvironment::session();
    RecordingNotificationServer server;
    ASSERT_TRUE(server.start(session->environment()));
    HostChannel channel(session->bus());
    const std::shared_ptr<DesktopSystem> system(std::shared_ptr<void>(), &channel.library);

    FakePbx pbx;
    FakePbxChat chat(pbx);
    FakePbxChatStream stream(pbx, chat);
    chat.status = chat.chatOnStatus();
    const QString anna = chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    const QString x = chat.addConversation(QStringLiteral("direct"), {anna});

    ChatTestApp app(
        pbx,
        {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos}),
         desktopSystemProvider.overrideWithValue(system), chatPushGatewayOfThisSystem(),
         PhoneStateStandIn::provider(),
         transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
             return std::make_unique<ScriptedTransfers>();
         }),
         chatMessageListenerProvider.overrideWith(
             [](Ref &ref) -> std::shared_ptr<ChatMessageListener> {
                 return std::make_shared<NativeChatMessageListener>(ref.container());
             })});
    ProviderContainer &container = app.container();
    runSync(container.read(localeControllerProvider)->select(QStringLiteral("en")));
    QStringList locations;
    QObject receiver;
    QObject::connect(container.read(routeRequestsProvider).get(), &RouteRequests::goRequested,
                     &receiver, [&](const QString &location) { locations << location; });
    // As the shell does, from start-up.
    container.watch(&receiver, chatNotificationsProvider, [](const std::monostate &) {});
    // The window is not in front; the chat still follows its stream.
    app.lifecycle->set(AppLifecycleState::inactive);

    container.read(collaborationProvider);
    app.signIn(pbx.apiUrl(), QStringLiteral("notices-token"));
    ASSERT_TRUE(waitUntil([&] {
        return container.read(collaborationClientProvider) != nullptr &&
               container.read(collaborationProvider)->state().status.has_value();
    }));
    ChatController *chatController = container.read(chatControllerProvider);
    ASSERT_TRUE(waitUntil([&] {
        return stream.openStreams() == 1 && chatController->state().link == ChatLink::live;
    }));

    const auto notifies = [&](qsizetype count) {
        waitUntil([&] { return server.calls("Notify").size() >= count; });
        return server.calls("Notify");
    };
    chat.addMessage(x, anna, QStringLiteral("Are you free?"));
    const QJsonObject first = notifies(1).value(0);
    EXPECT_EQ(first["summary"].toString(), QStringLiteral("Halvestra"));
    EXPECT_EQ(first["body"].toString(), QStringLiteral("New message"));
    EXPECT_EQ(first["hints"].toObject()["sound-name"].toString(),
              QStringLiteral("message-new-instant"));

    // The chat sound off: the conversation's next notice replaces this one, silently.
    auto *preferences = container.read(desktopPreferencesProvider);
    runSync(preferences->update([](DesktopPreferences p) {
        p.chatSound = false;
        return p;
    }));
    chat.addMessage(x, anna, QStringLiteral("Call me"));
    const QJsonObject second = notifies(2).value(1);
    EXPECT_EQ(second["replaces"].toInt(), first["id"].toInt());
    EXPECT_TRUE(second["hints"].toObject()["suppress-sound"].toBool());

    // Quiet hours: the message arrives, no notice is posted.
    runSync(preferences->quietUntil(QDateTime::currentDateTime().addSecs(3600)));
    chat.addMessage(x, anna, QStringLiteral("Never mind"));
    ASSERT_TRUE(waitUntil([&] {
        const auto c = chatController->state().byId(x);
        return c && c->lastMessage && c->lastMessage->preview == u"Never mind";
    }));
    runSync(system->prepareNotices()); // a round trip through the host after the message
    EXPECT_EQ(server.calls("Notify").size(), 2);

    // A click on the notice opens its conversation.
    server.invoke(uint(second["id"].toInt()), QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return !locations.isEmpty(); }));
    EXPECT_EQ(locations, QStringList{QStringLiteral("/chat/c/") + x});
}

} // namespace
