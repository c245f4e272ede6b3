// RFC 4028 session timers and the ICE restart on the manual clock.
#include "sip_sessions/in_dialog_fixture.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Takes a confirmed call through session refresh, session expiry and ICE restart by moving a
// manual clock and feeding in peer messages, then judges the result by the SIP messages this side
// sent. Each test builds its own ConfirmedCall, so no timer or count carries over to the next one.
// Within a test the counts run on, which is why a second refresh shows as 2. Several deadlines are
// pinned from both sides: the clock stops just short of one, nothing may have left, and one small
// step more must bring the message.
const std::string kOffer = FakeMediaSession::sdp("actpass");
const std::string kAnswer = FakeMediaSession::sdp("active");

} // namespace

TEST(SessionTimers, ShortIntervalIsRaisedAndThisSideRefreshesByUpdate)
{
    ConfirmedCall call;
    call.ackPeer(call.peer("INVITE", "Session-Expires: 30\r\n", kOffer));
    const std::string ok = *call.lastSentStarting("SIP/2.0 200");
    // The requested 30 s is raised to 90 s. The roles belong to the transaction: this side
    // answered the INVITE, so uas names this side as the refresher.
    EXPECT_EQ(valueOf(ok, "Session-Expires"), "90;refresher=uas");

    // The refresh falls at half the interval, 90 / 2 = 45 s, and 44.9 s is still too early.
    call.clock.advance(44900);
    EXPECT_EQ(call.countSent("UPDATE "), 0);
    call.clock.advance(100);
    ASSERT_EQ(call.countSent("UPDATE "), 1);
    const std::string update = *call.lastSentStarting("UPDATE ");
    // Still the same refresher, but this side now sends the request, so its role reads uac.
    EXPECT_EQ(valueOf(update, "Session-Expires"), "90;refresher=uac");
    EXPECT_EQ(valueOf(update, "Content-Length"), "0");
    EXPECT_EQ(lineOf(update, "Content-Type"), "");
    call.answer(update, 200, "OK", "", "Session-Expires: 90;refresher=uac\r\n");
    // The 200 starts the next half interval, so the second UPDATE is due 45 s after the answer.
    call.clock.advance(45000);
    EXPECT_EQ(call.countSent("UPDATE "), 2);
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(SessionTimers, RefreshByReinviteWhenConfigured)
{
    ConfirmedCall call(
        [](Settings &settings) { settings.session_timers_refresh_method = SipMethod::INVITE; });
    call.ackPeer(call.peer("INVITE", "Session-Expires: 30\r\n", kOffer));
    call.clock.advance(45000);
    EXPECT_EQ(call.countSent("UPDATE "), 0);
    ASSERT_EQ(call.countSent("INVITE "), 1);
    const std::string invite = *call.lastSentStarting("INVITE ");
    EXPECT_EQ(valueOf(invite, "Session-Expires"), "90;refresher=uac");
    // Unlike the UPDATE, which goes without a body, a refreshing re-INVITE carries a full offer,
    // so the peer's 200 has to bring an SDP answer and needs an ACK.
    EXPECT_NE(invite.find("a=sendrecv"), std::string::npos);
    call.answer(invite, 200, "OK", kAnswer);
    EXPECT_EQ(call.countSent("ACK "), 1);
}

TEST(SessionTimers, PeerRefreshingLateEndsTheCallAfterTheGrace)
{
    ConfirmedCall call;
    call.ackPeer(call.peer("INVITE", "Session-Expires: 1800;refresher=uac\r\n", kOffer));
    EXPECT_EQ(valueOf(*call.lastSentStarting("SIP/2.0 200"), "Session-Expires"),
              "1800;refresher=uac");
    // A refresh from the peer restarts the wait.
    call.clock.advance(1000 * 1000);
    call.peer("UPDATE", "Session-Expires: 1800;refresher=uac\r\n");
    EXPECT_EQ(valueOf(call.lastResponse(), "Session-Expires"), "1800;refresher=uac");
    // The peer has the interval plus a tenth: 1800 + 180 = 1980 s, counted from its last refresh.
    // The clock now stands at 1000 + 1979 = 2979 s, so a wait not restarted by the UPDATE would
    // have ended the call at 1980 s.
    call.clock.advance(1979 * 1000);
    EXPECT_EQ(call.countSent("UPDATE "), 0);
    EXPECT_EQ(call.countSent("BYE "), 0);
    call.clock.advance(1000);
    const std::string *bye = call.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_EQ(valueOf(*bye, "Reason"), "SIP ;cause=408; text=\"Session Timer Expired\"");
    EXPECT_EQ(call.endCause, (ErrorCause{408, "Request Timeout", "Session Timer Expired"}));
}

TEST(SessionTimers, AnsweredInviteAndTwoHundredsSetTheRoles)
{
    // The opening INVITE without Session-Expires: this side refreshes every 45 s.
    ConfirmedCall call;
    EXPECT_EQ(valueOf(*call.lastSentStarting("SIP/2.0 200"), "Session-Expires"),
              "90;refresher=uas");
    // A 2xx to our offer with 600;refresher=uas makes us wait 660 s for the peer.
    ASSERT_TRUE(call.session()->hold());
    call.answer(*call.lastSentStarting("INVITE "), 200, "OK", kAnswer,
                "Session-Expires: 600;refresher=uas\r\n");
    // The grace is again a tenth, 600 + 60 = 660 s. That no UPDATE leaves in this time also shows
    // that the earlier 45 s refresh was dropped when the roles changed.
    call.clock.advance(659 * 1000);
    EXPECT_EQ(call.countSent("UPDATE "), 0);
    EXPECT_EQ(call.countSent("BYE "), 0);
    call.clock.advance(1000);
    EXPECT_EQ(call.countSent("BYE "), 1);
}

TEST(SessionTimers, SwitchedOffSendsNoHeaderAndRunsNoTimer)
{
    ConfirmedCall call([](Settings &settings) { settings.session_timers = false; });
    EXPECT_EQ(lineOf(*call.lastSentStarting("SIP/2.0 200"), "Session-Expires"), "");
    call.ackPeer(call.peer("INVITE", "Session-Expires: 90;refresher=uac\r\n", kOffer));
    EXPECT_EQ(lineOf(call.lastResponse(), "Session-Expires"), "");
    ASSERT_TRUE(call.session()->hold());
    EXPECT_EQ(lineOf(*call.lastSentStarting("INVITE "), "Session-Expires"), "");
    call.answer(*call.lastSentStarting("INVITE "), 200, "OK", kAnswer);
    // An hour is far beyond the 90 s the peer asked for, so a timer started in spite of the
    // setting would show as an UPDATE or a BYE.
    call.clock.advance(3600 * 1000);
    EXPECT_EQ(call.countSent("UPDATE "), 0);
    EXPECT_EQ(call.countSent("BYE "), 0);
}

TEST(IceRestart, TwentySecondsDisconnectedGiveOneReoffer)
{
    // The test runs the clock for 70 s in all; with session timers on, a 45 s refresh would fall
    // into that time.
    ConfirmedCall call([](Settings &settings) { settings.session_timers = false; });
    call.connection().reportIce(IceConnectionState::connected);
    call.connection().reportIce(IceConnectionState::disconnected);
    call.clock.advance(19900);
    EXPECT_EQ(call.countSent("INVITE "), 0);
    call.clock.advance(100);
    ASSERT_EQ(call.countSent("INVITE "), 1);
    // The constraints of the latest offer, which is the one made for the restart.
    const QVariantMap mandatory =
        call.connection().offerConstraints.back().value("mandatory").toMap();
    EXPECT_TRUE(mandatory.value("IceRestart").toBool());
    // No camera: a restart is no video upgrade.
    EXPECT_TRUE(call.connection().captureConstraints.value("audio").toBool());

    // While it runs, further disconnects start no timer.
    call.answer(*call.lastSentStarting("INVITE "), 200, "OK", kAnswer);
    call.connection().reportIce(IceConnectionState::disconnected);
    // Longer than the 20 s wait, so a timer started by this disconnect would have sent a second
    // INVITE.
    call.clock.advance(30000);
    EXPECT_EQ(call.countSent("INVITE "), 1);

    // Connected clears the flag; the next disconnect waits 20 s again.
    call.connection().reportIce(IceConnectionState::connected);
    call.connection().reportIce(IceConnectionState::disconnected);
    call.clock.advance(20000);
    EXPECT_EQ(call.countSent("INVITE "), 2);
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}
