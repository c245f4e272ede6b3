// The calls a conversation page marks as seen, over the chat, the call history and the team of
// the fake PBX: the seen time is the newest call's start, and the PBX is asked to mark the calls
// read only for a missed incoming call.
#include "chat_calls/chat_calls_fixture.h"

#include "app/screens/chat/conversation_screen.h"
#include "design/pbx_theme.h"
#include "features/chat/calls/calls_seen_controller.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/contacts/directory_lists.h"
#include "l10n/app_localizations.h"

#include "support/fake_pbx/fake_pbx_history.h"
#include "support/wait_until.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class ConversationCallsSeenTest : public ChatCallsTest
{
protected:
    ~ConversationCallsSeenTest() override { delete screen; }

    // The page of x over its calls, once they are loaded.
    void open()
    {
        startLive();
        team = app.container().watch(nullptr, teamProvider,
                                     [](const AsyncValue<QList<TeamMember>> &) {});
        ASSERT_TRUE(waitUntil([&] { return app.container().read(teamProvider).hasValue(); }));
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        screen = new ConversationScreen(app.container(), x, &window);
        screen->setGeometry(0, 0, 1280, 800);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(waitUntil(
            [&] {
                return app.container().read(conversationCallsProvider(x))->state().calls.size() ==
                       history.calls.size();
            },
            10s));
    }
    qsizetype readMarks()
    {
        return pbx.server()
            .requestsTo(QStringLiteral("/api/v1/mobile/chat/conversations/%1/read").arg(x))
            .size();
    }

    // Two calls with Anna, the newer one answered or missed: the seen time is the newer one's
    // start, and the PBX gets `marks` read marks for the conversation (it has no messages).
    void seesTheNewestCall(bool newestMissed, qsizetype marks)
    {
        history.calls = QJsonArray{
            historyCall(QStringLiteral("old"), QStringLiteral("102"), now().addSecs(-7200), false),
            historyCall(QStringLiteral("new"), QStringLiteral("102"), now().addSecs(-600),
                        newestMissed)};
        open();
        const ChatTime newest =
            app.container().read(conversationCallsProvider(x))->state().calls.first().startedAt;
        ASSERT_TRUE(waitUntil(
            [&] { return app.container().read(callsSeenProvider)->state().value(x) == newest; }));
        EXPECT_TRUE(waitUntil([&] { return readMarks() == marks; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(readMarks(), marks);
    }

    ProviderSubscription team;
    QWidget window;
    ConversationScreen *screen = nullptr;
};

} // namespace

TEST_F(ConversationCallsSeenTest, AnAnsweredNewestCallIsSeenWithoutAReadMark)
{
    seesTheNewestCall(false, 0);
}

TEST_F(ConversationCallsSeenTest, AMissedCallIsSeenAndMarkedReadOnce)
{
    seesTheNewestCall(true, 1);
}
