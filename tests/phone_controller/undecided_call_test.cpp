// An arriving call whose decline is still being decided (the desktop waits for its stored
// preferences) shows nothing until the answer comes, and what happens meanwhile wins.
#include "phone_controller_fixture.h"

#include "features/phone/incoming_call_decline.h"
#include "runtime/async/signal_wait.h"

#include "support/run_sync.h"

#include <stdexcept>

using namespace halvestra;

namespace {

// Holds every decision until the test opens it with an answer (or a failure).
class DecisionGate final : public QObject
{
    Q_OBJECT
public:
    // Counts the decisions asked for, which shows whether a call was put to the question or turned
    // away without it.
    int asked = 0;
    bool decline = false;
    bool fail = false;

    void open(bool declineIt)
    {
        // The answer is stored before the signal, because the waiting coroutine reads it as soon
        // as it wakes.
        decline = declineIt;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();
};

QCoro::Task<bool> decideAtTheGate(DecisionGate *gate)
{
    // Counting before the first wait lets a test check the number right after ring().
    ++gate->asked;
    co_await waitForSignal(gate, &DecisionGate::opened);
    // Failure wins over the stored answer, so open(true) with fail set throws instead of
    // declining.
    if (gate->fail)
        throw std::runtime_error("the store went away");
    co_return gate->decline;
}

class UndecidedCallTest : public PhoneControllerTest
{
public:
    void SetUp() override
    {
        // The gate takes the place of the stored preference when the app is made, so each arriving
        // call that needs a decision waits on this object.
        makeApp(AppOs::macos, {incomingCallDeclineProvider.overrideWithValue(IncomingCallDecline(
                                  [gate = &gate] { return decideAtTheGate(gate); }))});
        goOnline();
    }
    bool busy(const QString &callId) const
    {
        for (const auto &t : engine->terminations) {
            // Ended is not enough: the call must have been turned away as busy.
            if (t.callId == callId && t.busy)
                return true;
        }
        return false;
    }

    DecisionGate gate;
};

} // namespace

TEST_F(UndecidedCallTest, NothingShowsUntilTheDecisionAndThenItRingsOrIsBusy)
{
    for (const bool declined : {false, true}) {
        SCOPED_TRACE(declined);
        // The first round leaves a ringing call behind, so the second needs a new app.
        if (declined)
            SetUp();
        gate.asked = 0;
        ring();
        EXPECT_EQ(gate.asked, 1);
        EXPECT_EQ(status(), PhoneStatus::ready);
        EXPECT_TRUE(callUi->incoming.isEmpty());
        gate.open(declined);
        EXPECT_EQ(status(), declined ? PhoneStatus::ready : PhoneStatus::incoming);
        EXPECT_EQ(callUi->incoming.size(), declined ? 0 : 1);
        EXPECT_EQ(busy(QStringLiteral("in1")), declined);
    }
}

TEST_F(UndecidedCallTest, ACallerWhoGivesUpMeanwhileLeavesNoTrace)
{
    ring();
    engine->sendCallEnded(QStringLiteral("in1"), CallEndReason::canceled);
    // The answer says "let it ring", yet the caller has gone, so no call, alert or termination may
    // follow.
    gate.open(false);
    settle();
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_TRUE(callUi->incoming.isEmpty());
    EXPECT_TRUE(engine->terminations.isEmpty());
    EXPECT_TRUE(haptics->played.isEmpty());
}

TEST_F(UndecidedCallTest, ASecondCallMeanwhileIsBusyAndTheFirstStillRings)
{
    ring(QStringLiteral("first"));
    ring(QStringLiteral("second"));
    // The second caller is refused at once, without a decision of its own, so asked stays at one.
    EXPECT_TRUE(busy(QStringLiteral("second")));
    EXPECT_EQ(gate.asked, 1);
    gate.open(false);
    EXPECT_EQ(status(), PhoneStatus::incoming);
    runSync(phone()->answer());
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    EXPECT_EQ(engine->answered.first(), QStringLiteral("first"));
}

TEST_F(UndecidedCallTest, ACallPlacedMeanwhileGoesOnAndTheArrivingOneIsBusy)
{
    ring();
    // The outgoing call is left unanswered, so the phone is still calling when the decision
    // arrives; the call the user placed wins.
    placeCall(QStringLiteral("c1"), false);
    gate.open(false);
    EXPECT_TRUE(busy(QStringLiteral("in1")));
    EXPECT_EQ(status(), PhoneStatus::calling);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));
    engine->sendCallConfirmed(QStringLiteral("c1"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(UndecidedCallTest, ADecisionThatFailsLetsTheCallRing)
{
    gate.fail = true;
    ring();
    // Opening with true shows that the failure, not the answer, decides: the caller is let
    // through.
    gate.open(true);
    EXPECT_EQ(status(), PhoneStatus::incoming);
    EXPECT_FALSE(busy(QStringLiteral("in1")));
}

TEST_F(UndecidedCallTest, SigningOutMeanwhileDropsTheDecision)
{
    ring();
    app->signOut();
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::idle; }));
    // The decision comes only after sign-out has reached idle, and it must not bring the old call
    // back.
    gate.open(false);
    settle();
    EXPECT_EQ(status(), PhoneStatus::idle);
    EXPECT_TRUE(callUi->incoming.isEmpty());
}

#include "undecided_call_test.moc"
