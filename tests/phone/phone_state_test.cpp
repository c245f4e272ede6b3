/*
 * Checks the phone state as a plain value, without a controller or an engine. One test walks a
 * table of statuses and compares the derived flags, first from the status alone and then with a
 * wake being answered. The other fills a state with call data and expects withoutCall to give the
 * same value as a default state with just the status and error set.
 */
#include "features/phone/phone_state.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

struct StatusCase
{
    PhoneStatus status;
    bool canDial;
    bool showsCallScreen;
};

} // namespace

TEST(PhoneState, DerivedFlagsOfEveryStatus)
{
    // Dialling is possible in connecting as well as ready, because a dial may wait for
    // registration. No row has both flags set.
    const StatusCase cases[] = {
        {PhoneStatus::idle, false, false},     {PhoneStatus::connecting, true, false},
        {PhoneStatus::ready, true, false},     {PhoneStatus::incoming, false, true},
        {PhoneStatus::answering, false, true}, {PhoneStatus::calling, false, true},
        {PhoneStatus::inCall, false, true},    {PhoneStatus::error, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toWire(c.status).toStdString());
        // withoutCall leaves answeringWake off, so the first two checks depend on the status
        // alone.
        PhoneState state = PhoneState::withoutCall(c.status);
        EXPECT_EQ(state.canDial(), c.canDial);
        EXPECT_EQ(state.showsCallScreen(), c.showsCallScreen);
        // A push-woken call being answered shows the call screen whatever the status says.
        state.answeringWake = true;
        EXPECT_TRUE(state.showsCallScreen());
        EXPECT_EQ(state.canDial(), c.canDial);
    }
}

TEST(PhoneState, WithoutCallKeepsOnlyStatusAndError)
{
    PhoneState consulting;
    consulting.status = PhoneStatus::inCall;
    consulting.error = PhoneError::renewalFailed;
    consulting.remoteName = QStringLiteral("Anna");
    consulting.remoteNumber = QStringLiteral("101");
    consulting.connectedAt = QDateTime::currentDateTime();
    consulting.isMuted = consulting.isHeld = consulting.isSpeakerOn = true;
    consulting.transferStatus = TransferStatus::consulting;
    consulting.transferError = TransferError::holdFailed;
    consulting.transferTarget = QStringLiteral("Bartek");
    consulting.consultationPurpose = ConsultationPurpose::conference;
    consulting.consultationStartedAt = consulting.consultationConnectedAt =
        QDateTime::currentDateTime();
    consulting.conference = CallConference{QStringLiteral("*88123456"), false};
    consulting.answeringWake = true;

    // The old error survives because it is passed in; the old state itself is not an argument.
    const PhoneState after = PhoneState::withoutCall(PhoneStatus::ready, consulting.error);
    PhoneState expected;
    expected.status = PhoneStatus::ready;
    expected.error = PhoneError::renewalFailed;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(after.transferStatus, TransferStatus::idle);
    EXPECT_EQ(after.consultationPurpose, ConsultationPurpose::transfer);
    EXPECT_FALSE(after.transferTarget || after.conference || after.connectedAt);
    EXPECT_FALSE(after.isMuted || after.isHeld || after.isSpeakerOn || after.answeringWake);
    // With the second argument left out there is no error, even when the status is error.
    EXPECT_EQ(PhoneState::withoutCall(PhoneStatus::error).error, std::nullopt);
}
