// An INVITE whose Replaces header names this side's established call (the other party finishing
// an attended transfer) continues the conversation with the transferred party: no busy answer,
// no call end for the user in between. Any other call during a call is still busy.

#include "phone_controller_fixture.h"

using namespace halvestra;

class ReplacingCallTest : public PhoneControllerTest
{
protected:
    void SetUp() override
    {
        PhoneControllerTest::SetUp();
        goOnline();
        placeCall(QStringLiteral("first"));
        before = state();
        QObject::connect(phone(), &ControllerBase::stateChanged, phone(),
                         [this] { seen.append(status()); });
    }
    // Ewa's INVITE naming `replaced`.
    void replaceWith(const QString &callId, const QString &replaced = QStringLiteral("first"))
    {
        engine->sendCallStarted(
            {callId, true, QStringLiteral("Ewa"), QStringLiteral("401"), replaced});
    }
    QList<ScriptedPhoneEngine::Termination> terminationsOf(const QString &callId) const
    {
        QList<ScriptedPhoneEngine::Termination> found;
        for (const auto &t : engine->terminations)
            if (t.callId == callId)
                found.append(t);
        return found;
    }
    PhoneState before;
    QList<PhoneStatus> seen;
};

TEST_F(ReplacingCallTest, ThePartyTakesTheCallsPlaceWithoutAnEndInBetween)
{
    replaceWith(QStringLiteral("replacing"));
    EXPECT_TRUE(engine->terminations.isEmpty()) << "not refused as busy";
    EXPECT_EQ(state(), before) << "nothing shown changes before it connects";

    clock->advance(std::chrono::seconds(3));
    engine->sendCallConfirmed(QStringLiteral("replacing"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(state().remoteName, QStringLiteral("Ewa"));
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));
    EXPECT_EQ(state().connectedAt, clock->now());
    // The replaced call's end changes nothing the user sees.
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));
    EXPECT_EQ(state().error, std::nullopt);
    EXPECT_TRUE(callUi->ended.isEmpty());
    EXPECT_FALSE(haptics->played.contains(CallHaptic::ended));
    EXPECT_FALSE(seen.contains(PhoneStatus::ready));

    // The call shown is the transferred party's: hanging up ends that one.
    phone()->hangUp();
    ASSERT_FALSE(terminationsOf(QStringLiteral("replacing")).isEmpty());
    engine->sendCallEnded(QStringLiteral("replacing"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_EQ(callUi->ended.size(), 1);
}

TEST_F(ReplacingCallTest, TheReplacedCallEndingFirstWaitsForTheAnsweredParty)
{
    replaceWith(QStringLiteral("replacing"));
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    EXPECT_EQ(status(), PhoneStatus::answering);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("401"));
    EXPECT_EQ(state().error, std::nullopt);
    EXPECT_TRUE(callUi->ended.isEmpty());
    engine->sendCallConfirmed(QStringLiteral("replacing"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_TRUE(engine->terminations.isEmpty());
}

TEST_F(ReplacingCallTest, AFailedReplacingCallLeavesTheFirstCall)
{
    replaceWith(QStringLiteral("replacing"));
    engine->sendCallEnded(QStringLiteral("replacing"), CallEndReason::failed);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(engine->terminations.isEmpty());
}

TEST_F(ReplacingCallTest, CallsNotReplacingTheEstablishedCallAreBusy)
{
    // Another call named, or none: busy.
    replaceWith(QStringLiteral("other"), QStringLiteral("gone"));
    engine->sendCallStarted(
        {QStringLiteral("plain"), true, std::nullopt, QStringLiteral("402"), std::nullopt});
    // A second one while the first replacement is pending: busy too.
    replaceWith(QStringLiteral("replacing"));
    replaceWith(QStringLiteral("again"));
    // Once this side hangs up, nothing may take the call's place.
    phone()->hangUp();
    replaceWith(QStringLiteral("late"));

    for (const QString &id : {QStringLiteral("other"), QStringLiteral("plain"),
                              QStringLiteral("again"), QStringLiteral("late")}) {
        const auto found = terminationsOf(id);
        ASSERT_EQ(found.size(), 1) << id.toStdString();
        EXPECT_TRUE(found.first().busy) << id.toStdString();
    }
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));
}

TEST_F(ReplacingCallTest, ARingingCallCannotBeReplaced)
{
    phone()->hangUp();
    engine->sendCallEnded(QStringLiteral("first"), CallEndReason::normal);
    ring(QStringLiteral("ringing"));
    ASSERT_EQ(status(), PhoneStatus::incoming);
    replaceWith(QStringLiteral("replacing"), QStringLiteral("ringing"));
    const auto found = terminationsOf(QStringLiteral("replacing"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().busy);
    EXPECT_EQ(status(), PhoneStatus::incoming);
    EXPECT_EQ(state().remoteNumber, QStringLiteral("202"));
}
