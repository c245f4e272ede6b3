// Incoming calls over a scripted socket, the fake media and the manual clock: ringing, answer,
// the 200 retransmissions until the ACK, the ends of a ringing call and late SDP.
#include "sip_sessions/session_fixture.h"

#include "talvenet/exceptions.h"

#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Takes an incoming call from its INVITE to its end and checks the messages and events on the way.
// Delivered SIP text, API calls driven to completion by runSync and steps of the clock alternate
// as inputs. The fixture records what the tests read: calls holds the event names in order,
// endCause and endOriginator describe the end, and sessions keeps the announced calls alive. After
// answer() the tests take the local tag from the dialog, since the peer's ACK and BYE must carry
// it.
const std::string kOffer = FakeMediaSession::sdp("actpass");

} // namespace

TEST(IncomingSession, RingsAnswersAndRepeatsThe200UntilNoAckEndsTheCall)
{
    SessionFixture f;
    f.deliver(f.request("INVITE", "", "", kOffer));
    ASSERT_TRUE(f.session());
    EXPECT_EQ(f.session()->status(), RtcSessionState::waitingForAnswer);
    const std::string *ringing = f.lastSentStarting("SIP/2.0 180");
    ASSERT_TRUE(ringing);
    EXPECT_EQ(lineOf(*ringing, "Contact").rfind("Contact: <sip:", 0), 0u);

    runSync(f.session()->answer());
    EXPECT_EQ(f.session()->status(), RtcSessionState::waitingForAck);
    EXPECT_EQ(f.countSent("SIP/2.0 200"), 1);
    EXPECT_NE(f.lastSentStarting("SIP/2.0 200")->find("a=setup:active"), std::string::npos);

    // 500, 1000, 2000, 4000, 4000 ... ms apart.
    std::vector<std::int64_t> resent;
    // Steps of 100 ms record each repeat at the time it falls due. The loop stops at 31900, just
    // short of the 32 s after which a missing ACK ends the call.
    for (int ms = 0; ms < 31900; ms += 100) {
        const int before = f.countSent("SIP/2.0 200");
        f.clock.advance(100);
        if (f.countSent("SIP/2.0 200") > before)
            resent.push_back(f.clock.now());
    }
    // The expected times are running sums of the gaps: 500, then 500 + 1000 = 1500, 3500, 7500,
    // and from there 4000 more each time. Taking six entries requires that at least six repeats
    // were recorded.
    EXPECT_EQ(std::vector<std::int64_t>(resent.begin(), resent.begin() + 6),
              (std::vector<std::int64_t>{500, 1500, 3500, 7500, 11500, 15500}));
    EXPECT_EQ(f.countSent("BYE "), 0);
    f.clock.advance(200);
    EXPECT_EQ(f.countSent("BYE "), 1);
    EXPECT_EQ(f.calls.back(), "ended");
    EXPECT_EQ(f.endCause, (ErrorCause{408, "No ACK", "no ACK received, terminating the session"}));
    // The originator is the remote side although the BYE is ours, because the end is put down to
    // the peer's missing ACK.
    EXPECT_EQ(f.endOriginator, Originator::remote);
    EXPECT_TRUE(f.ua->sessions().empty());
}

TEST(IncomingSession, AckConfirmsAndStopsTheRepeats)
{
    SessionFixture f;
    f.deliver(f.request("INVITE", "", "", kOffer));
    runSync(f.session()->answer());
    const std::string toTag = f.session()->dialog()->id.local_tag;
    f.deliver(f.request("ACK", toTag));
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"progress", "accepted", "confirmed"}));
    // Goes past the 32 s limit of the test above, so a timer left running after the ACK would show
    // as another 200 or a BYE.
    f.clock.advance(40000);
    EXPECT_EQ(f.countSent("SIP/2.0 200"), 1);
    EXPECT_EQ(f.countSent("BYE "), 0);

    // The peer hangs up.
    f.deliver(f.request("BYE", toTag, "", "", 2));
    EXPECT_TRUE(f.lastSentStarting("SIP/2.0 200"));
    EXPECT_EQ(f.endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_EQ(f.endOriginator, Originator::remote);
    // An end by the peer also has to release the media: the connection is closed and the local
    // stream stopped.
    EXPECT_TRUE(f.media->last().closed);
    EXPECT_TRUE(f.media->last().local->stopped);
    EXPECT_TRUE(f.ua->sessions().empty());
}

// Media that stops ends the call as a failure only when no BYE follows within the grace: a peer
// that hangs up stops its media as its BYE leaves, and the BYE takes the longer way.
TEST(IncomingSession, StoppedMediaWaitsForTheByeBeforeItEndsTheCall)
{
    struct Row
    {
        IceConnectionState stopped;
        bool byeFollows;
        ErrorCause cause;
    };
    // With a BYE both ICE states give the normal end. Without one they differ: failed counts as
    // 408 and closed as 487.
    const Row rows[] = {
        {IceConnectionState::failed, true, {200, "Terminated", "BYE Received"}},
        {IceConnectionState::closed, true, {200, "Terminated", "BYE Received"}},
        {IceConnectionState::failed, false, {408, "RTP Timeout", "ICE Connection Failed"}},
        {IceConnectionState::closed, false, {487, "WebRTC Error", "ICE Connection Closed"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(int(row.stopped)) + (row.byeFollows ? " bye" : " none"));
        SessionFixture f;
        f.deliver(f.request("INVITE", "", "", kOffer));
        runSync(f.session()->answer());
        const std::string toTag = f.session()->dialog()->id.local_tag;
        f.deliver(f.request("ACK", toTag));
        f.media->last().reportIce(row.stopped);
        // The grace is 2000 ms. At 1999 the call must still be confirmed, and the BYE of the peer,
        // where there is one, arrives at this moment; the last millisecond then ends the rows
        // without it.
        f.clock.advance(1999);
        EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
        if (row.byeFollows)
            f.deliver(f.request("BYE", toTag, "", "", 2));
        f.clock.advance(1);
        EXPECT_EQ(f.countSent("BYE "), row.byeFollows ? 0 : 1);
        EXPECT_EQ(f.calls.back(), "ended");
        EXPECT_EQ(f.endCause, row.cause);
        f.clock.advance(5000);
        EXPECT_EQ(f.countSent("BYE "), row.byeFollows ? 0 : 1);
        EXPECT_TRUE(f.ua->sessions().empty());
    }
}

// The ends of a call that rings, each with its reply to the INVITE and its cause.
TEST(IncomingSession, RingingCallEndsByTable)
{
    struct Row
    {
        const char *name;
        std::string extra; // INVITE headers
        // Receives the INVITE text because a CANCEL has to match the headers of the request it
        // cancels.
        std::function<void(SessionFixture &, const std::string &invite)> act;
        std::string reply;
        ErrorCause cause;
        Originator originator;
    };
    // A call that was not answered ends as failed whichever side stops it. The reply is 408 after
    // 60 s, 487 for an expiry or a CANCEL, the code handed to terminate(), or 480 when it gets
    // none. For a CANCEL the value of its Reason header becomes the message of the cause.
    const std::vector<Row> rows = {
        {"no answer",
         "",
         [](SessionFixture &f, const std::string &) { f.clock.advance(60000); },
         "SIP/2.0 408",
         {408, "No Answer", "No Answer"},
         Originator::local},
        {"expires 0",
         "Expires: 0\r\n",
         [](SessionFixture &f, const std::string &) { f.clock.advance(0); },
         "SIP/2.0 487",
         {487, "Expires", "Timeout"},
         Originator::system},
        {"cancel",
         "",
         [](SessionFixture &f, const std::string &invite) {
             f.deliver(
                 f.cancelOf(invite, "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n"));
         },
         "SIP/2.0 487",
         {487, "Canceled", "SIP;cause=200;text=\"Call completed elsewhere\""},
         Originator::remote},
        {"busy",
         "",
         [](SessionFixture &f, const std::string &) {
             // The fourth field is the status code; the others stay empty, and the phrase Busy
             // Here is filled in from the code.
             f.session()->terminate({std::nullopt, {}, std::nullopt, 486, std::nullopt});
         },
         "SIP/2.0 486 Busy Here",
         {486, "Rejected", std::nullopt},
         Originator::local},
        {"decline",
         "",
         [](SessionFixture &f, const std::string &) { f.session()->terminate(); },
         "SIP/2.0 480",
         {480, "Rejected", std::nullopt},
         Originator::local},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SessionFixture f;
        const std::string invite = f.request("INVITE", "", row.extra, kOffer);
        f.deliver(invite);
        ASSERT_TRUE(f.session());
        row.act(f, invite);
        const std::string *reply = f.lastSentStarting(row.reply);
        ASSERT_TRUE(reply) << f.lastSent();
        EXPECT_EQ(f.calls.back(), "failed");
        EXPECT_EQ(f.endCause, row.cause);
        EXPECT_EQ(f.endOriginator, row.originator);
        EXPECT_EQ(f.session()->status(), RtcSessionState::terminated);
        EXPECT_TRUE(f.ua->sessions().empty());
    }
}

TEST(IncomingSession, ExpiresZeroEndsRightAfterTheRinging)
{
    SessionFixture f;
    f.deliver(f.request("INVITE", "", "Expires: 0\r\n", kOffer));
    // Runs what is due at the present moment without moving the time. The checks below fix the
    // order: the 487 is the last message, and a 180 must be among those sent.
    f.clock.advance(0);
    EXPECT_EQ(f.sentSince(0).back().substr(0, 11), "SIP/2.0 487");
    const auto lines = f.sentSince(0);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const auto &l) { return l.rfind("SIP/2.0 180", 0) == 0; }),
              lines.end());
}

TEST(IncomingSession, NonSdpBodyIsRefusedWithoutASession)
{
    SessionFixture f;
    std::string invite = f.request("INVITE", "", "", "hello");
    // 15 is the length of application/sdp. The body stays the same, so Content-Length remains
    // right and the type is the sole reason for the refusal.
    invite.replace(invite.find("application/sdp"), 15, "text/plain");
    f.deliver(invite);
    EXPECT_TRUE(f.lastSentStarting("SIP/2.0 415"));
    EXPECT_TRUE(f.sessions.empty());
    EXPECT_TRUE(f.ua->sessions().empty());
}

TEST(IncomingSession, AnswerTwiceOrOnAnOutgoingSessionTouchesNothing)
{
    SessionFixture f;
    f.deliver(f.request("INVITE", "", "", kOffer));
    runSync(f.session()->answer());
    // The session is in waitingForAck by now, so the second answer() must throw before it sends
    // anything.
    const std::size_t sent = f.socket->sent.size();
    EXPECT_THROW(runSync(f.session()->answer()), InvalidStateError);
    EXPECT_EQ(f.socket->sent.size(), sent);

    auto outgoing = f.ua->call("2003", {});
    const std::size_t afterInvite = f.socket->sent.size();
    try {
        runSync(outgoing->answer());
        ADD_FAILURE() << "answer on an outgoing session";
    } catch (const NotSupportedError &error) {
        EXPECT_STREQ(error.what(), "\"answer\" not supported for outgoing RTCSession");
    }
    EXPECT_EQ(f.socket->sent.size(), afterInvite);
}

// What the answer captures: what the offer carries, or an audio call when there is no offer.
TEST(IncomingSession, AnswerCapturesTheOfferedMediaOrAudioWithoutAnOffer)
{
    // The empty body stands for an INVITE without an offer. Both cases expect the same
    // constraints: audio from the offer in one, audio by default in the other.
    for (const std::string &body : {kOffer, std::string()}) {
        SCOPED_TRACE(body.empty() ? "no offer" : "audio offer");
        SessionFixture f;
        f.deliver(f.request("INVITE", "", "", body));
        runSync(f.session()->answer());
        EXPECT_EQ(f.media->last().captureConstraints,
                  (QVariantMap{{"audio", true}, {"video", false}}));
    }
}

TEST(IncomingSession, LateSdpOffersInThe200AndTakesTheAnswerFromTheAck)
{
    for (const bool ackHasAnswer : {true, false}) {
        SCOPED_TRACE(ackHasAnswer);
        SessionFixture f;
        f.deliver(f.request("INVITE"));
        runSync(f.session()->answer());
        // Our 200 carries the offer here and leaves the DTLS role open with actpass, so the peer's
        // answer in the ACK can choose active.
        ASSERT_NE(f.lastSentStarting("SIP/2.0 200")->find("a=setup:actpass"), std::string::npos);
        const std::string toTag = f.session()->dialog()->id.local_tag;
        f.deliver(f.request("ACK", toTag, "", ackHasAnswer ? FakeMediaSession::sdp("active") : ""));
        if (ackHasAnswer) {
            EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
            ASSERT_EQ(f.media->last().remote.size(), 1u);
            EXPECT_EQ(f.media->last().remote[0].type, SdpType::answer);
        } else {
            // An ACK without the answer leaves the call with no agreed media, and the session
            // hangs up by itself with 400.
            const std::string *bye = f.lastSentStarting("BYE ");
            ASSERT_TRUE(bye);
            EXPECT_EQ(lineOf(*bye, "Reason"), "Reason: SIP ;cause=400; text=\"Bad Request\"");
            EXPECT_EQ(f.endCause->cause, "Missing SDP");
            EXPECT_EQ(f.endCause->status_code, 400);
        }
    }
}

TEST(IncomingSession, TextSectionsComeBackRejectedAtTheirPlace)
{
    SessionFixture f;
    // Puts the text section between the session part and m=audio, so that its place in the answer
    // can be told from a section merely added at the end.
    const std::string offer = kOffer.substr(0, kOffer.find("m=audio")) +
                              "m=text 5002 RTP/AVP 98\r\na=mid:t1\r\na=rtpmap:98 t140/1000\r\n" +
                              kOffer.substr(kOffer.find("m=audio"));
    f.deliver(f.request("INVITE", "", "", offer));
    runSync(f.session()->answer());
    ASSERT_EQ(f.media->last().remote.size(), 1u);
    EXPECT_EQ(f.media->last().remote[0].sdp.find("m=text"), std::string::npos);
    const std::string answer = *f.lastSentStarting("SIP/2.0 200");
    const std::size_t text = answer.find("m=text 0 RTP/AVP 98\r\na=mid:t1\r\n");
    ASSERT_NE(text, std::string::npos) << answer;
    // Answers are matched to offered sections by position, so the rejected one must come back
    // ahead of the audio.
    EXPECT_LT(text, answer.find("m=audio"));
}

// A hang-up before the ACK is reported at once; the BYE leaves once, with the ACK or when the
// INVITE transaction ends, whichever comes first.
// The user agent keeps the ended session until the BYE is out, and lets it go when it goes itself.
TEST(IncomingSession, ByeDeferredUntilTheAckLeavesOnce)
{
    enum class Then { ackComes, transactionEnds, userAgentGoes };
    for (const Then then : {Then::ackComes, Then::transactionEnds, Then::userAgentGoes}) {
        SCOPED_TRACE(int(then));
        SessionFixture f;
        f.deliver(f.request("INVITE", "", "", kOffer));
        runSync(f.session()->answer());
        const std::string toTag = f.session()->dialog()->id.local_tag;
        // Watches the lifetime without prolonging it. Once the fixture's pointers are cleared
        // below, what keeps the session alive is the user agent.
        const std::weak_ptr<RTCSession> session = f.session();
        f.session()->terminate();
        EXPECT_EQ(f.calls.back(), "ended");
        EXPECT_EQ(f.endCause, (ErrorCause{std::nullopt, "Terminated", std::nullopt}));
        EXPECT_EQ(f.countSent("BYE "), 0);
        f.sessions.clear();
        EXPECT_FALSE(session.expired());

        if (then == Then::userAgentGoes) {
            f.ua.reset(); // the socket goes with it
            EXPECT_TRUE(session.expired());
            continue;
        }
        if (then == Then::ackComes) {
            f.deliver(f.request("ACK", toTag));
            EXPECT_EQ(f.countSent("BYE "), 1);
        }
        // Outlasts the INVITE transaction. Where no ACK came the BYE leaves during this span;
        // where it came, the count must stay at 1.
        f.clock.advance(40000);
        EXPECT_EQ(f.countSent("BYE "), 1);
        EXPECT_TRUE(session.expired());
        EXPECT_EQ(f.ua->endedSessionCount(), 0u);
    }
}

TEST(IncomingSession, ReplacesNamingAnEndedCallGets603)
{
    SessionFixture f;
    f.deliver(f.request("INVITE", "", "", kOffer));
    runSync(f.session()->answer());
    const std::string toTag = f.session()->dialog()->id.local_tag;
    // Hung up before the ACK, the call has ended but the user agent still keeps it for the BYE.
    // Replaces can therefore find it and is declined with 603, and no second session is announced.
    f.session()->terminate();
    std::string replacing =
        f.request("INVITE", "", "Replaces: in-1;to-tag=" + toTag + ";from-tag=caller1\r\n", kOffer);
    replacing.replace(replacing.find("Call-ID: in-1"), 13, "Call-ID: in-2");
    replacing.replace(replacing.find("tag=caller1"), 11, "tag=caller2");
    f.deliver(replacing);
    EXPECT_TRUE(f.lastSentStarting("SIP/2.0 603"));
    EXPECT_EQ(f.sessions.size(), 1u);
}
