// A transfer the peer asks for (REFER): the call this side places on its request never runs
// unseen. It takes the main call's place once it answers; when it fails the first call goes on.

#include "phone_controller_fixture.h"

using namespace halvestra;

class PeerTransferTest : public PhoneControllerTest
{
protected:
    void SetUp() override
    {
        PhoneControllerTest::SetUp();
        goOnline();
        placeCall(QStringLiteral("first"));
        // The peer's REFER has the engine place a call this controller did not dial.
        engine->sendCallStarted(
            {QStringLiteral("referred"), false, QStringLiteral("Ewa"), QStringLiteral("401")});
        before = state();
    }
    QStringList terminated() const
    {
        QStringList ids;
        for (const auto &t : engine->terminations)
            ids.append(t.callId);
        return ids;
    }
    PhoneState before;
};

TEST_F(PeerTransferTest, TheReferredCallTakesOverOnceItAnswers)
{
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201")); // nothing shown changes yet
    engine->sendCallConfirmed(QStringLiteral("referred"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(state().remoteName, QStringLiteral("Ewa"));
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));
    EXPECT_EQ(state().connectedAt, clock->now());
    // The transferor had not ended the first call: this side does.
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("first")});
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));

    phone()->hangUp();
    EXPECT_EQ(terminated().last(), QStringLiteral("referred"));
    engine->sendCallEnded(QStringLiteral("referred"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

TEST_F(PeerTransferTest, AFailedReferredCallLeavesTheFirstCall)
{
    engine->sendCallEnded(QStringLiteral("referred"), CallEndReason::busy);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(engine->terminations.isEmpty());
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(PeerTransferTest, TheTransferorHangingUpFirstShowsTheReferredCall)
{
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    EXPECT_EQ(status(), PhoneStatus::calling);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));
    EXPECT_FALSE(error());
    EXPECT_TRUE(callUi->ended.isEmpty());
    engine->sendCallConfirmed(QStringLiteral("referred"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_TRUE(engine->terminations.isEmpty());
}

TEST_F(PeerTransferTest, OnlyOneReferredCallAtATimeAndNoneAfterTheCall)
{
    engine->sendCallStarted(
        {QStringLiteral("another"), false, std::nullopt, QStringLiteral("402")});
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("another")});
    EXPECT_EQ(state(), before);

    // Hanging up ends the referred call with the first one.
    phone()->hangUp();
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_TRUE(terminated().contains(QStringLiteral("referred")));
}
