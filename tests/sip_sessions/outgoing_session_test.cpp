// Outgoing calls over a scripted socket, the fake media and the manual clock: the answers to
// the INVITE, forks, cancels and the ICE supervision of an established call.
#include "sip_sessions/session_fixture.h"

#include "talvenet/exceptions.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Places calls and plays the callee's answers to them. call() starts one and returns its INVITE as
// sent; answerTo() builds a response from that text, which makes it fit the transaction, and
// confirm() goes on to a 200 from callee1. The tag passed to answerTo() tells one branch of a
// forked call from another. Tests, table rows and the blocks of the terminate test work on a
// SessionFixture of their own, so no call state carries over.
const std::string kAnswer = FakeMediaSession::sdp("active");

RTCSessionOptions audioOnly()
{
    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    return options;
}

// Calls 2002 and returns the INVITE on the wire.
std::string call(SessionFixture &f)
{
    // With the fixture's media left as it is, the INVITE is already out when ua->call() returns.
    // The result is empty when none was sent.
    f.ua->call("2002", audioOnly());
    const std::string *invite = f.lastSentStarting("INVITE ");
    return invite ? *invite : std::string();
}

// Returns the INVITE so that a test can send more responses to the same transaction. No ACK is
// needed from the test: the session sends it on the 200 and is confirmed with that.
std::string confirm(SessionFixture &f)
{
    const std::string invite = call(f);
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
    return invite;
}

} // namespace

TEST(OutgoingSession, InviteCarriesTheOfferAndTheCallConfirms)
{
    SessionFixture f;
    const std::string invite = call(f);
    ASSERT_FALSE(invite.empty());
    EXPECT_NE(invite.find("a=candidate:1 1 udp"), std::string::npos);
    EXPECT_EQ(lineOf(invite, "Content-Type"), "Content-Type: application/sdp");
    EXPECT_EQ(lineOf(invite, "Session-Expires"), "Session-Expires: 90");
    EXPECT_NE(lineOf(invite, "Contact").find(";ob>"), std::string::npos);
    EXPECT_EQ(f.session()->status(), RtcSessionState::inviteSent);

    f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"progress", "accepted", "confirmed"}));
    EXPECT_EQ(f.countSent("ACK "), 1);

    // A retransmitted 200 gets the ACK again and nothing else.
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
    EXPECT_EQ(f.countSent("ACK "), 2);
    EXPECT_EQ(f.calls.size(), 3u);
}

TEST(OutgoingSession, EarlyAnswerThenFinalAnswer)
{
    SessionFixture f;
    const std::string invite = call(f);
    // The SDP of the 183 is applied right away as an answer, and its To tag opens an early dialog,
    // which the 200 with the same tag turns into the final one.
    f.deliver(SessionFixture::answerTo(invite, 183, "Session Progress", "callee1", kAnswer));
    EXPECT_EQ(f.session()->status(), RtcSessionState::provisionalResponse);
    EXPECT_EQ(f.session()->earlyDialogCount(), 1u);
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(f.session()->earlyDialogCount(), 0u);
    // Early answer, then a fresh offer of our own answered by the 200.
    ASSERT_EQ(f.media->last().remote.size(), 2u);
    // An answer can be applied only while an offer is open. The 183 used up the first, so the SDP
    // of the 200 needs the second offer before it can be set.
    EXPECT_EQ(f.media->last().remote[1].type, SdpType::answer);
}

TEST(OutgoingSession, SecondForkIsAcknowledgedAndEndedInItsOwnDialog)
{
    SessionFixture f;
    const std::string invite = confirm(f);
    // The same INVITE is answered by a second callee. Its 200 must be acknowledged or the callee
    // would repeat it, but the call already has its dialog with callee1, so the new one is ended
    // at once.
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee2", kAnswer));
    const std::string *bye = f.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_NE(lineOf(*bye, "To").find("tag=callee2"), std::string::npos);
    EXPECT_EQ(f.countSent("ACK "), 2);
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(f.session()->dialog()->id.remote_tag, "callee1");
}

TEST(OutgoingSession, FinalResponsesGiveTheirCauses)
{
    // Several codes share a cause: 486 and 600 are both Busy. A code without a cause of its own,
    // such as 500, falls to SIP Failure Code. The phrase of the response is passed on as the
    // message.
    const std::vector<std::tuple<int, std::string, std::string>> rows = {
        {486, "Busy Here", "Busy"},          {600, "Busy Everywhere", "Busy"},
        {603, "Decline", "Rejected"},        {404, "Not Found", "Not Found"},
        {480, "Unavailable", "Unavailable"}, {488, "Not Acceptable Here", "Incompatible SDP"},
        {302, "Moved", "Redirected"},        {500, "Server Error", "SIP Failure Code"},
    };
    for (const auto &[code, phrase, cause] : rows) {
        SCOPED_TRACE(code);
        SessionFixture f;
        const std::string invite = call(f);
        f.deliver(SessionFixture::answerTo(invite, code, phrase, "callee1", "", false));
        EXPECT_EQ(f.calls.back(), "failed");
        EXPECT_EQ(f.endCause, (ErrorCause{code, cause, phrase}));
        EXPECT_EQ(f.endOriginator, Originator::remote);
        EXPECT_TRUE(f.ua->sessions().empty());
    }
}

TEST(OutgoingSession, FinalAnswerWithoutSdpIsAcknowledgedAndHungUp)
{
    SessionFixture f;
    const std::string invite = call(f);
    // A 200 has to be acknowledged even when it is of no use. The ACK settles the INVITE, and the
    // BYE ends a call that has no media description to work with.
    f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", ""));
    EXPECT_EQ(f.countSent("ACK "), 1);
    const std::string *bye = f.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_EQ(lineOf(*bye, "Reason"), "Reason: SIP ;cause=400; text=\"Missing SDP\"");
    EXPECT_EQ(f.endCause, (ErrorCause{400, "Bad Media Description", "Missing SDP"}));
}

TEST(OutgoingSession, TerminateByState)
{
    {
        SCOPED_TRACE("ringing: CANCEL without a cause has no Reason (RFC 3326)");
        SessionFixture f;
        const std::string invite = call(f);
        f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
        f.session()->terminate();
        const std::string *cancel = f.lastSentStarting("CANCEL ");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(lineOf(*cancel, "Reason"), "");
        EXPECT_EQ(f.endCause, (ErrorCause{100, "Canceled", "Canceled by local"}));
    }
    {
        SCOPED_TRACE("ringing: CANCEL with a cause");
        SessionFixture f;
        const std::string invite = call(f);
        f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
        f.session()->terminate({std::nullopt, {}, std::nullopt, 487, std::nullopt});
        const std::string *cancel = f.lastSentStarting("CANCEL ");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(lineOf(*cancel, "Reason"), "Reason: SIP ;cause=487 ;text=\"Request Terminated\"");
    }
    {
        SCOPED_TRACE("ringing, then the 200 that crossed the CANCEL: ACK and BYE");
        SessionFixture f;
        const std::string invite = call(f);
        f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
        f.session()->terminate();
        // A later provisional response sends no second CANCEL.
        f.deliver(SessionFixture::answerTo(invite, 183, "Session Progress", "callee1", ""));
        // Taken after the CANCEL, so the two messages counted below are the reaction to the 200
        // alone. Their order matters: the dialog is acknowledged before it is ended.
        const std::size_t before = f.socket->sent.size();
        f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
        EXPECT_EQ(f.countSent("CANCEL "), 1);
        const std::vector<std::string> sent = f.sentSince(before);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[0].starts_with("ACK ")) << sent[0];
        EXPECT_TRUE(sent[1].starts_with("BYE ")) << sent[1];
        // The call had already been reported as failed, so the late 200 brings no accepted event
        // and no second end.
        EXPECT_EQ(f.calls, (std::vector<std::string>{"progress", "failed"}));
    }
    {
        SCOPED_TRACE("unanswered: canceled at once, CANCEL with the first provisional response");
        SessionFixture f;
        const std::string invite = call(f);
        // SIP allows no CANCEL before a provisional response. The end is reported at once, and the
        // CANCEL with its reason is kept until the 180 arrives.
        f.session()->terminate({std::nullopt, {}, std::nullopt, 486, std::nullopt});
        EXPECT_EQ(f.endCause, (ErrorCause{486, "Canceled", "SIP ;cause=486 ;text=\"Busy Here\""}));
        EXPECT_EQ(f.countSent("CANCEL "), 0);
        f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
        const std::string *cancel = f.lastSentStarting("CANCEL ");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(lineOf(*cancel, "Reason"), "Reason: SIP ;cause=486 ;text=\"Busy Here\"");
    }
    {
        SCOPED_TRACE("unanswered, then answered: ACK and BYE");
        SessionFixture f;
        const std::string invite = call(f);
        f.session()->terminate();
        // No provisional response came, so no CANCEL was sent, and the dialog opened by the 200
        // has to be closed by ACK and BYE.
        f.deliver(SessionFixture::answerTo(invite, 200, "OK", "callee1", kAnswer));
        EXPECT_EQ(f.countSent("ACK "), 1);
        EXPECT_EQ(f.countSent("BYE "), 1);
        EXPECT_EQ(f.calls, (std::vector<std::string>{"failed"}));
    }
    {
        SCOPED_TRACE("established: BYE without Reason; a bad code changes nothing");
        SessionFixture f;
        confirm(f);
        const std::size_t sent = f.socket->sent.size();
        try {
            // The code is checked before anything is sent or changed, so the call stays confirmed
            // and the plain terminate() below still works.
            f.session()->terminate({std::nullopt, {}, std::nullopt, 700, std::nullopt});
            ADD_FAILURE() << "a code of 700 was taken";
        } catch (const InvalidStateError &error) {
            EXPECT_STREQ(error.what(), "Invalid status: Invalid status_code: 700");
        }
        EXPECT_EQ(f.socket->sent.size(), sent);
        EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
        f.session()->terminate();
        const std::string *bye = f.lastSentStarting("BYE ");
        ASSERT_TRUE(bye);
        EXPECT_EQ(lineOf(*bye, "Reason"), "");
        EXPECT_EQ(f.endCause, (ErrorCause{200, "Terminated", "Terminated by local"}));
        try {
            f.session()->terminate();
            ADD_FAILURE() << "terminated twice";
        } catch (const InvalidStateError &error) {
            EXPECT_STREQ(error.what(), "Invalid status: terminated");
        }
    }
}

// A call ended before any answer still owes the peer its CANCEL (or the ACK and BYE of a 200):
// its user agent keeps it until the final answer, and lets it go when the user agent goes.
TEST(OutgoingSession, CanceledCallLivesUntilItsFinalAnswerOrItsUserAgent)
{
    enum class Then { finalAnswer, noAnswerInTime, userAgentGoes, ringingThenNoFinalAnswer };
    for (const Then then : {Then::finalAnswer, Then::noAnswerInTime, Then::userAgentGoes,
                            Then::ringingThenNoFinalAnswer}) {
        SCOPED_TRACE(int(then));
        SessionFixture f;
        const std::string invite = call(f);
        // A weak pointer shows when the session is destroyed without keeping it alive. After
        // sessions is cleared, the user agent is what still holds it.
        const std::weak_ptr<RTCSession> session = f.session();
        if (then == Then::ringingThenNoFinalAnswer)
            f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
        f.session()->terminate();
        f.sessions.clear();
        ASSERT_FALSE(session.expired());
        EXPECT_EQ(f.ua->endedSessionCount(), 1u);

        switch (then) {
        case Then::finalAnswer:
            // The first provisional response releases the CANCEL held back so far. The session
            // must survive it, since a 200 could still come and would need its ACK and BYE.
            f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
            EXPECT_EQ(f.countSent("CANCEL "), 1);
            EXPECT_FALSE(session.expired());
            f.deliver(SessionFixture::answerTo(invite, 487, "Request Terminated", "callee1", ""));
            break;
        case Then::noAnswerInTime: // timer B: the INVITE timed out, no CANCEL is owed
            f.clock.advance(40000);
            EXPECT_EQ(f.countSent("CANCEL "), 0);
            break;
        case Then::userAgentGoes:
            f.deliver(SessionFixture::answerTo(invite, 180, "Ringing", "callee1", ""));
            f.ua.reset();
            break;
        case Then::ringingThenNoFinalAnswer: // CANCEL sent; 64*T1 later nothing is owed
            EXPECT_EQ(f.countSent("CANCEL "), 1);
            // 64 * 500 ms is 32000. One millisecond short of it the session is still kept, and the
            // next one releases it.
            f.clock.advance(31999);
            EXPECT_FALSE(session.expired());
            f.clock.advance(1);
            break;
        }
        EXPECT_TRUE(session.expired());
    }
}

TEST(OutgoingSession, GatheringThatNeverEndsStopsAtTheCap)
{
    for (const Gathering gathering : {Gathering::nothing, Gathering::candidateOnly}) {
        SCOPED_TRACE(int(gathering));
        SessionFixture f;
        f.media->gathering = gathering;
        f.ua->call("2002", audioOnly());
        EXPECT_EQ(f.countSent("INVITE "), 0);
        // The cap depends on what was found: 3000 ms without a candidate, 500 ms once there is
        // one. In the second case the offer can be used as it stands, so the INVITE goes out
        // although gathering did not finish.
        f.clock.advance(gathering == Gathering::nothing ? 3000 : 500);
        // The ended wait resumes the offer from the event loop.
        QCoreApplication::processEvents();
        if (gathering == Gathering::nothing) {
            // Not a single candidate: no description, the call fails.
            EXPECT_EQ(f.countSent("INVITE "), 0);
            EXPECT_EQ(f.endCause, (ErrorCause{500, "WebRTC Error", "Can't create local SDP"}));
        } else {
            EXPECT_EQ(f.countSent("INVITE "), 1);
        }
    }
}

TEST(OutgoingSession, CaptureFailureEndsTheCall)
{
    SessionFixture f;
    f.media->failCapture = true;
    f.ua->call("2002", audioOnly());
    // Capture comes before the INVITE, so a failure there ends the call locally and the peer hears
    // nothing of it.
    EXPECT_EQ(f.countSent("INVITE "), 0);
    EXPECT_EQ(f.endCause,
              (ErrorCause{500, "User Denied Media Access", "User Denied Media Access"}));
}

TEST(OutgoingSession, IceFailureOnAnEstablishedCallHangsUp)
{
    SessionFixture f;
    confirm(f);
    f.media->last().reportIce(IceConnectionState::failed);
    // A BYE of the peer would still be taken for two seconds.
    f.clock.advance(1999);
    EXPECT_EQ(f.countSent("BYE "), 0);
    // Completes the 2000 ms of grace; with no BYE from the peer the session sends its own, with
    // the ICE failure in the Reason.
    f.clock.advance(1);
    const std::string *bye = f.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_EQ(lineOf(*bye, "Reason"), "Reason: SIP ;cause=408; text=\"ICE Connection Failed\"");
    EXPECT_EQ(f.endCause, (ErrorCause{408, "RTP Timeout", "ICE Connection Failed"}));
}

TEST(OutgoingSession, IceDisconnectTimerIsCancelledByConnected)
{
    SessionFixture f;
    confirm(f);
    FakeMediaSession &media = f.media->last();
    media.reportIce(IceConnectionState::disconnected);
    // Disconnected may still recover, so the call is kept during these 10 s, and connected stops
    // the timer. The 20 s that follow leave room for a timer that was not stopped to fire.
    f.clock.advance(10000);
    media.reportIce(IceConnectionState::connected);
    f.clock.advance(20000);
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(f.countSent("BYE "), 0);
}

TEST(OutgoingSession, MuteTwiceReportsOnce)
{
    SessionFixture f;
    confirm(f);
    int muted = 0, unmuted = 0;
    Listener l;
    f.session()->on<EventCallMuted>(l, [&](const auto &) { ++muted; });
    f.session()->on<EventCallUnmuted>(l, [&](const auto &) { ++unmuted; });
    f.session()->mute();
    // The second call finds the session muted and reports nothing, so a listener hears of changes
    // and not of calls.
    f.session()->mute();
    EXPECT_EQ(muted, 1);
    EXPECT_FALSE(f.media->last().local->audioEnabled);
    f.session()->unmute();
    EXPECT_EQ(unmuted, 1);
    EXPECT_TRUE(f.media->last().local->audioEnabled);
}

TEST(OutgoingSession, StopEndsTheCallAndClosesTheTransportLater)
{
    SessionFixture f;
    confirm(f);
    f.ua->stop();
    EXPECT_EQ(f.countSent("BYE "), 1);
    EXPECT_EQ(f.endCause->cause, "Terminated");
    // stop() ends the call at once but holds the transport open for 2000 ms, which gives the BYE
    // time to leave and be answered.
    EXPECT_TRUE(f.ua->closeTimerPending());
    f.clock.advance(2000);
    EXPECT_FALSE(f.ua->closeTimerPending());
}

TEST(OutgoingSession, InvalidTargetThrowsBeforeAnythingIsSent)
{
    SessionFixture f;
    // The target has a scheme and nothing behind it. It is refused while the call is being set up,
    // so not a single message reaches the socket.
    EXPECT_THROW(f.ua->call("sip:", audioOnly()), TypeError);
    EXPECT_TRUE(f.socket->sent.empty());
}
