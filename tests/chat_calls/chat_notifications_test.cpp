/*
 * Checks when an incoming chat message becomes a notice and where a click on a notice leads.
 * Messages are added on the fake PBX and travel over the live stream into the chat state, while
 * the recording gateway collects the notices shown. Clicks go the other way, from the gateway
 * through the notifications controller to a route request, which the fixture gathers in locations.
 * Since a missing notice can't be waited for, the tests first wait for the message itself and then
 * look at the gateway.
 */
#include "chat_calls_fixture.h"

#include "features/chat/active_conversation.h"
#include "features/chat/chat_notifications_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/phone/phone_status.h"
#include "l10n/locale_controller.h"
#include "runtime/navigation/route_requests.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class ChatNotificationsTest : public ChatCallsTest
{
protected:
    ChatNotificationsTest()
    {
        // m_receiver is the context of the connection, so the lambda is disconnected when this
        // fixture's members go, before the app in the base class does.
        QObject::connect(app.container().read(routeRequestsProvider).get(),
                         &RouteRequests::goRequested, &m_receiver,
                         [this](const QString &location) { locations << location; });
        // The expected notice texts are English, so the language is fixed before any message
        // arrives.
        runSync(app.container().read(localeControllerProvider)->select(QStringLiteral("en")));
    }
    ChatNotificationsController *notifications()
    {
        return app.container().read(chatNotificationsProvider);
    }
    // Waits until the chat state has the message, so a notice would have been raised by now.
    void arrives(const QString &conversationId, const QString &text)
    {
        chat.addMessage(conversationId, anna, text);
        // Only the text after the last ">" is compared, as a mention may read differently in the
        // preview: "<@all> two" is matched by "two". Without a ">", lastIndexOf gives -1 and the
        // whole text is used. Texts within a test should differ, or an earlier preview would end
        // the wait at once.
        ASSERT_TRUE(waitUntil([&] {
            const auto c = chatController()->state().byId(conversationId);
            return c && c->lastMessage &&
                   c->lastMessage->preview.contains(text.mid(text.lastIndexOf(u'>') + 1).trimmed());
        })) << qPrintable(text);
    }
    // Starts from a fresh status, so earlier changes to chat.status are dropped. The refresh makes
    // the app fetch the new setting before the next message.
    void setPreview(const QString &preview)
    {
        QJsonObject status = chat.chatOnStatus();
        status.insert(QStringLiteral("notificationPreview"), preview);
        chat.status = status;
        runSync(app.container().read(collaborationProvider)->refresh());
    }
    QString mentionOfMe() const
    {
        return QStringLiteral("<@%1>").arg(chat.me.value(QStringLiteral("id")).toString());
    }

    QObject m_receiver;
    QStringList locations;
};

} // namespace

TEST_F(ChatNotificationsTest, ALiveMessageGivesTheTitleAndBodyThePreviewSettingAllows)
{
    startLive();
    arrives(x, QStringLiteral("Lunch?"));
    ASSERT_EQ(gateway->shown.size(), 1);
    EXPECT_EQ(gateway->shown[0].title, QStringLiteral("Halvestra"));
    EXPECT_EQ(gateway->shown[0].body, QStringLiteral("New message"));
    EXPECT_EQ(gateway->shown[0].conversationId, x);

    setPreview(QStringLiteral("sender"));
    arrives(x, mentionOfMe() + QStringLiteral(" are you there"));
    ASSERT_EQ(gateway->shown.size(), 2);
    EXPECT_EQ(gateway->shown[1].title, QStringLiteral("Anna 102"));
    EXPECT_EQ(gateway->shown[1].body, QStringLiteral("Mention in chat"));

    // The preview setting is still "sender" here; only the language changes, and the next notice
    // follows it without a restart.
    runSync(app.container().read(localeControllerProvider)->select(QStringLiteral("pl")));
    arrives(x, QStringLiteral("Halo"));
    ASSERT_EQ(gateway->shown.size(), 3);
    EXPECT_EQ(gateway->shown[2].body, QStringLiteral("Nowa wiadomość"));
    // The message's text never reaches the notice.
    for (const ShownNotice &notice : std::as_const(gateway->shown))
        EXPECT_FALSE(notice.title.contains(u"Lunch") || notice.body.contains(u"Lunch"));
}

// The rows share one session and run in order, so each must undo what it set up: "after the call"
// relies on the row before it having put the phone back to ready.
TEST_F(ChatNotificationsTest, NoNoticeWhereTheLevelTheScreenOrACallForbidsIt)
{
    startLive();
    // These levels hold for all rows; x keeps the level it started with.
    runSync(chatController()->setNotifyLevel(y, NotifyLevel::none));
    runSync(chatController()->setNotifyLevel(g, NotifyLevel::mentions));

    struct Row
    {
        const char *name;
        QString conversation;
        QString text;
        std::function<void()> before;
        std::function<void()> after;
        bool notified;
    };
    ActiveConversation *active = app.container().read(activeConversationProvider);
    // At the mentions level "<@all>" does not count as a mention of the user, while the user's own
    // id does.
    const Row rows[] = {
        {"level none", y, "one", nullptr, nullptr, false},
        {"level mentions, everyone mentioned", g, "<@all> two", nullptr, nullptr, false},
        {"level mentions, the user mentioned", g, mentionOfMe() + " three", nullptr, nullptr, true},
        {"the conversation on screen", x, "four", [&] { active->enter(x); },
         [&] { active->leave(x); }, false},
        {"another conversation on screen", x, "five", [&] { active->enter(y); },
         [&] { active->leave(y); }, true},
        {"the call screen shows", x, "six", [&] { setPhone(PhoneStatus::inCall); },
         [&] { setPhone(PhoneStatus::ready); }, false},
        {"after the call", x, "seven", nullptr, nullptr, true},
    };
    for (const Row &row : rows) {
        if (row.before)
            row.before();
        // Notices pile up over the rows, so growth is checked rather than a total.
        const qsizetype before = gateway->shown.size();
        arrives(row.conversation, row.text);
        EXPECT_EQ(gateway->shown.size() > before, row.notified) << row.name;
        if (row.after)
            row.after();
    }
    EXPECT_EQ(active->state(), std::nullopt);
}

TEST_F(ChatNotificationsTest, ACaughtUpMessageRaisesNothing)
{
    startLive();
    // With pushing off, the message can't arrive live. Cutting the stream then makes the app
    // reconnect and fetch it as missed history.
    stream.pushEvents = false;
    chat.addMessage(x, anna, QStringLiteral("while away"));
    stream.cut();
    // The back-off waits on the app clock.
    ASSERT_TRUE(waitUntil([&] {
        app.clock.advance(5s);
        const auto c = chatController()->state().byId(x);
        return c && c->lastMessage && c->lastMessage->preview == u"while away";
    }));
    EXPECT_TRUE(gateway->shown.isEmpty());

    // Pushing must be on and the stream open again before the next message, or that one would be
    // caught up too. The final count of one also shows that no late notice came for the first.
    stream.pushEvents = true;
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    arrives(x, QStringLiteral("live again"));
    EXPECT_EQ(gateway->shown.size(), 1);
}

TEST_F(ChatNotificationsTest, AClickBeforeTheStatusIsKnownOpensTheConversationWhenItArrives)
{
    // Builds the controller before the click, so that something is listening to the gateway.
    notifications();
    gateway->click(x);
    // Lets queued work run, so the empty list means the click was held back and not merely
    // unprocessed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_EQ(notifications()->pending(), ChatOpenRequest{x});

    signIn();
    ASSERT_TRUE(waitUntil([&] { return locations.size() == 1; }));
    EXPECT_EQ(locations[0], QStringLiteral("/chat/c/") + x);
    EXPECT_EQ(notifications()->pending(), std::nullopt);

    // A second click on the same conversation navigates again; an id is always one segment.
    gateway->click(x);
    // "/" becomes %2F, the space %20 and "?" %3F, so the id can't add a path level or start a
    // query. The dots stay as they are.
    gateway->click(QStringLiteral("../files x?y"));
    EXPECT_EQ(locations,
              (QStringList{QStringLiteral("/chat/c/") + x, QStringLiteral("/chat/c/") + x,
                           QStringLiteral("/chat/c/..%2Ffiles%20x%3Fy")}));
}

TEST_F(ChatNotificationsTest, TheLaunchRequestAndTheScreenReachTheGateway)
{
    // Set before the controller is built, as at a start from a notice.
    gateway->launchRequest = ChatOpenRequest{y};
    notifications();
    signIn();
    ASSERT_TRUE(
        waitUntil([&] { return locations == QStringList{QStringLiteral("/chat/c/") + y}; }));

    // Start-up may already have sent updates, so two more are expected: one for entering x, one
    // for going to the background.
    const int updates = gateway->activeUpdates;
    app.container().read(activeConversationProvider)->enter(x);
    setForeground(false);
    EXPECT_TRUE(waitUntil([&] { return gateway->activeUpdates == updates + 2; }));
}

// The second call must neither ask again nor undo the activation.
TEST_F(ChatNotificationsTest, ActivateAsksForPermissionOnce)
{
    signIn();
    runSync(notifications()->activate());
    runSync(notifications()->activate());
    EXPECT_EQ(gateway->permissionAsks, 1);
    EXPECT_TRUE(notifications()->activated());
}

TEST_F(ChatNotificationsTest, AnUnavailableGatewayIsNotFollowed)
{
    // Has to be set before the controller is built. The later click then leads nowhere, and
    // sign-in sends the gateway no update.
    gateway->available = false;
    notifications();
    signIn();
    gateway->click(x);
    QCoreApplication::processEvents();
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_EQ(gateway->activeUpdates, 0);
}
