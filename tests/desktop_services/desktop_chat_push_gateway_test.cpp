/*
 * Checks how chat messages become desktop notices and how actions on those notices come back as
 * requests to open a conversation. showMessage() on the gateway asks for quiet hours and sound,
 * then posts to a desktop system that records the notices in `shown`; act() sends an event the
 * other way, which the gateway turns into openRequested if the id is one it posted. The fixture
 * builds the gateway directly over two plain flags. The last two tests take it from a
 * ProviderContainer instead, to check the choice by operating system and the wiring to the
 * preferences and the clock.
 */
#include "features/desktop/desktop_chat_push_gateway.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_system.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A desktop system that records the notices posted to it and can fail them.
class RecordingDesktopSystem final : public DesktopSystem
{
public:
    QCoro::Task<bool> prepareNotices() override { co_return prepared; }
    QCoro::Task<void> showNotice(DesktopNotice notice) override
    {
        // Thrown inside a coroutine, so the exception reaches whoever awaits the task, and nothing
        // is added to `shown`.
        if (failPosts)
            throw std::runtime_error("no notification server");
        shown.append(notice);
        co_return;
    }
    // The remaining overrides give fixed, inert answers.
    QCoro::Task<void> closeNotice(QString) override { co_return; }
    QCoro::Task<void> requestAttention(bool) override { co_return; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<std::optional<bool>> launchAtLogin() override { co_return std::nullopt; }
    QCoro::Task<bool> setLaunchAtLogin(bool) override { co_return false; }

    // The tests read their spies right after act() without waiting, so they rely on the gateway
    // reacting within the emit.
    void act(const QString &id, DesktopNoticeAction action) { Q_EMIT noticeEvent({id, action}); }

    // Every posted notice in order, including those that a real server would replace by id.
    QList<DesktopNotice> shown;
    bool prepared = true;
    bool failPosts = false;
};

class ChatNotices : public ::testing::Test
{
protected:
    std::shared_ptr<RecordingDesktopSystem> system = std::make_shared<RecordingDesktopSystem>();
    bool quiet = false;
    bool sound = true;
    // Declared after the members it uses. The lambdas read the flags through `this` when called,
    // so a test can flip `quiet` or `sound` and the next message follows it without a new gateway.
    DesktopChatPushGateway gateway{system, [this] { return quiet; }, [this] { return sound; }};
};

TEST_F(ChatNotices, OneNoticePerConversationSoundingByTheSetting)
{
    // The arguments are the text, the conversation id and the title. The notice id is "chat-" plus
    // the conversation id, so c1 gives "chat-c1", and text and title become the notice's body and
    // title.
    runSync(gateway.showMessage("Hi", "c1", "Anna Nowak"));
    sound = false;
    runSync(gateway.showMessage("Are you there?", "c1", "Anna Nowak"));
    // Two entries although they share an id, because the recorder only appends.
    ASSERT_EQ(system->shown.size(), 2);
    EXPECT_EQ(system->shown[0], (DesktopNotice{"chat-c1", DesktopNoticeKind::message, "Anna Nowak",
                                               "Hi", std::nullopt, std::nullopt, false}));
    // The same id, so the newer message takes the older notice's place; now silent.
    EXPECT_EQ(system->shown[1].id, QStringLiteral("chat-c1"));
    EXPECT_TRUE(system->shown[1].silent);
}

TEST_F(ChatNotices, QuietHoursDropTheNoticeForGood)
{
    QSignalSpy opened(&gateway, &ChatPushGateway::openRequested);
    quiet = true;
    runSync(gateway.showMessage("Hi", "c1", "Anna"));
    EXPECT_TRUE(system->shown.isEmpty());
    // Nothing was remembered either: an action on that id opens nothing.
    system->act("chat-c1", DesktopNoticeAction::open);
    EXPECT_EQ(opened.size(), 0);
}

TEST_F(ChatNotices, AnyActionOnItsNoticesOpensTheConversation)
{
    QSignalSpy opened(&gateway, &ChatPushGateway::openRequested);
    runSync(gateway.showMessage("one", "c1", "Anna"));
    runSync(gateway.showMessage("two", "c2", "Piotr"));
    system->act("chat-c1", DesktopNoticeAction::open);
    // The kind of action makes no difference: answer and decline open the conversation just as
    // open does.
    system->act("chat-c2", DesktopNoticeAction::answer);
    system->act("call-1", DesktopNoticeAction::answer); // a call notice is not the chat's
    system->act("chat-c9", DesktopNoticeAction::open);  // never posted here
    // An older notice of c1, replaced meanwhile, still opens c1.
    runSync(gateway.showMessage("three", "c1", "Anna"));
    system->act("chat-c1", DesktopNoticeAction::decline);
    // Five actions, three requests: call-1 and chat-c9 are ignored because this gateway posted no
    // notice under those ids.
    ASSERT_EQ(opened.size(), 3);
    const QStringList expected{"c1", "c2", "c1"};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(opened[i][0].value<ChatOpenRequest>(), ChatOpenRequest{expected[i]}) << i;
}

TEST_F(ChatNotices, TheDesktopHasNoPushCredentialsAndNothingPending)
{
    // Available even though it has no token or key: showing notices does not depend on push
    // credentials.
    EXPECT_TRUE(gateway.isAvailable());
    EXPECT_EQ(runSync(gateway.token()), std::nullopt);
    EXPECT_EQ(runSync(gateway.pushKey()), std::nullopt);
    EXPECT_EQ(runSync(gateway.takeOpenRequest()), std::nullopt);
    EXPECT_EQ(gateway.tokenKind(), PushTokenKind::apns);
    // Watches the calls below, neither of which may announce a token.
    QSignalSpy tokens(&gateway, &ChatPushGateway::tokenChanged);
    runSync(gateway.setActiveConversation());
    runSync(gateway.showMessage("Hi", "c1", "Anna"));
    EXPECT_EQ(tokens.size(), 0);
}

TEST_F(ChatNotices, PermissionAndFailuresComeFromTheDesktopSystem)
{
    system->prepared = false;
    // The desktop system's answer from prepareNotices() is passed on as the permission.
    EXPECT_FALSE(runSync(gateway.requestPermission()));
    system->failPosts = true;
    // The gateway does not swallow a failed post, so a caller of showMessage() has to be ready for
    // the exception.
    EXPECT_THROW(runSync(gateway.showMessage("Hi", "c1", "Anna")), std::runtime_error);
}

// Computers get the desktop notices' gateway, phones the stand-by one.
TEST(ChatGatewayChoice, DesktopNoticesOnComputersStandByOnPhones)
{
    const std::vector<std::pair<AppOs, bool>> cases{
        {AppOs::macos, true}, {AppOs::windows, true}, {AppOs::ios, false}, {AppOs::android, false}};
    for (const auto &[os, desktop] : cases) {
        SCOPED_TRACE(debugName(os).toStdString());
        // A new recorder and container for each operating system, so that nothing is cached from
        // the previous case and the notice count starts at zero.
        auto system = std::make_shared<RecordingDesktopSystem>();
        ProviderContainer container(
            {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os}),
             secureKeyValueStorageProvider.overrideWithValue(
                 std::make_shared<InMemorySecureKeyValueStorage>()),
             desktopSystemProvider.overrideWithValue(system), chatPushGatewayOfThisSystem()});
        const auto gateway = container.read(chatPushGatewayProvider);
        // Checking both types proves that the other gateway was not chosen, not just that the
        // right one was.
        EXPECT_EQ(dynamic_cast<DesktopChatPushGateway *>(gateway.get()) != nullptr, desktop);
        EXPECT_EQ(dynamic_cast<NativeChatPushGateway *>(gateway.get()) != nullptr, !desktop);
        EXPECT_EQ(gateway->isAvailable(), desktop);
        // On phones the call still completes, but nothing reaches the desktop system.
        runSync(gateway->showMessage("Hi", "c1", "Anna"));
        EXPECT_EQ(system->shown.size(), desktop ? 1 : 0);
    }
}

// As the chat's provider builds it on the desktop: the preferences and the clock are asked at each
// message, so quiet hours and the chat sound apply from the moment they change.
TEST(ChatNoticesOfTheRun, FollowThePreferencesAndTheClock)
{
    auto system = std::make_shared<RecordingDesktopSystem>();
    // The clock override captures this variable by reference, so assigning to it moves the time.
    // It is declared before the container, and so outlives it.
    QDateTime now(QDate(2025, 3, 14), QTime(7, 0), Qt::LocalTime);
    ProviderContainer container(
        {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos}),
         secureKeyValueStorageProvider.overrideWithValue(
             std::make_shared<InMemorySecureKeyValueStorage>()),
         desktopSystemProvider.overrideWithValue(system), chatPushGatewayOfThisSystem(),
         desktopClockProvider.overrideWithValue([&now] { return now; })});
    // Read before any preference is set. The same gateway serves both messages, so the second can
    // only be silent if the settings are asked anew.
    const auto gateway = container.read(chatPushGatewayProvider);
    auto *preferences = container.read(desktopPreferencesProvider);

    // The end is 8:00 and the clock stands at 7:00, so the first message falls in quiet hours.
    runSync(preferences->quietUntil(QDateTime(QDate(2025, 3, 14), QTime(8, 0), Qt::LocalTime)));
    runSync(gateway->showMessage("in quiet hours", "c1", "Anna"));
    EXPECT_TRUE(system->shown.isEmpty());

    now = now.addSecs(3600); // 8:00, the end itself is no longer quiet
    runSync(preferences->update([](DesktopPreferences p) {
        p.chatSound = false;
        return p;
    }));
    runSync(gateway->showMessage("after", "c1", "Anna"));
    ASSERT_EQ(system->shown.size(), 1);
    EXPECT_TRUE(system->shown[0].silent);
}

} // namespace
