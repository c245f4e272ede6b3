// The call screen's controls over the real phone controller and the scripted engine: each one
// ends as the engine request of its operation.
#include "call_screens_fixture.h"

#include "app/screens/call/call_screen.h"
#include "runtime/async/unawaited.h"

using namespace halvestra;

// Drives a call screen by clicking its buttons and checks what the scripted engine recorded for
// them: answered ids, terminations, mute flags, holds and unholds. The phone must be registered
// and ready before an incoming call with the id in1 is fed in, and the screen then opens over that
// same phone. The engine reports a call as confirmed or a hold as done only when the test sends
// it, so each test decides when the screen may move on.
class CallScreenControlsTest : public CallScreensTest
{
protected:
    void SetUp() override
    {
        CallScreensTest::SetUp();
        makeApp(true);
        // Starting the engine is asynchronous, so the registration waits for the recorded start. A
        // failed assert in SetUp keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
        engine->sendRegistered();
        ASSERT_EQ(phone()->state().status, PhoneStatus::ready);
    }
    void ring()
    {
        engine->sendCallStarted(
            {QStringLiteral("in1"), true, QStringLiteral("Bartek Nowak"), QStringLiteral("202")},
            QStringLiteral("sip-in1"));
        ASSERT_EQ(phone()->state().status, PhoneStatus::incoming);
    }
    void openCallScreen()
    {
        open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    }
};

TEST_F(CallScreenControlsTest, AnswerReachesTheEngineThroughTheCallUi)
{
    ring();
    openCallScreen();
    EXPECT_EQ(roundActions(), (QStringList{"Decline", "Answer"}));
    action("Answer")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    EXPECT_EQ(engine->answered.first(), QStringLiteral("in1"));
    // The click only sends the request. The call counts as connected from this confirmation, which
    // is why the timer reads 00:00 here and 00:04 after four seconds.
    engine->sendCallConfirmed(QStringLiteral("in1"));
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Connected, 00:00")));
    app->clock->advance(std::chrono::seconds(4));
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Connected, 00:04")));
}

TEST_F(CallScreenControlsTest, DeclineEndsTheRingingCall)
{
    ring();
    openCallScreen();
    action("Decline")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 1; }));
    EXPECT_EQ(engine->terminations.first().callId, QStringLiteral("in1"));
}

TEST_F(CallScreenControlsTest, MuteHoldAndEndCallTheirOperations)
{
    ring();
    auto answering = phone()->answer();
    // The task is left running, because the confirmation of the call is sent by this test a few
    // lines below.
    unawaited(std::move(answering), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    engine->sendCallConfirmed(QStringLiteral("in1"));
    openCallScreen();

    action("Mute")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->muted.value(QStringLiteral("in1")); }));
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Microphone muted")));
    // The visible label names the state and the accessible name the action, so the same button is
    // found as Muted from here on.
    EXPECT_EQ(action("Muted")->accessibleName(), QStringLiteral("Unmute"));
    action("Muted")->click();
    ASSERT_TRUE(waitUntil([&] { return !engine->muted.value(QStringLiteral("in1")); }));

    action("Hold")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->holds.size() == 1; }));
    engine->completeHold(QStringLiteral("in1"));
    ASSERT_TRUE(waitUntil([&] { return action("Resume") != nullptr; }));
    EXPECT_TRUE(texts().contains(QStringLiteral("Call on hold")));
    action("Resume")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->unholds.size() == 1; }));

    action("End call")->click();
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 1; }));
}
