// Offers of this side inside a call: hold and unhold with their directions, renegotiation,
// glare and the answers that refuse an offer.
#include "sip_sessions/in_dialog_fixture.h"

#include "talvenet/rtc_session/hold_directions.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Bodies for the peer's side of an exchange. Both say sendrecv, so a test that needs another
// direction passes them through withDirection first.
const std::string kOffer = FakeMediaSession::sdp("actpass");
const std::string kAnswer = FakeMediaSession::sdp("active");

// The direction attribute of the first audio section.
std::string audioDirection(const std::string &message)
{
    // The words are tried in this order over the whole message, so the result is clear only when
    // the message has a single direction line, as the fake's descriptions do. The line ends on
    // both sides make sure a full line matches.
    for (const char *word : {"sendrecv", "sendonly", "recvonly", "inactive"})
        if (message.find(std::string("\r\na=") + word + "\r\n") != std::string::npos)
            return word;
    return {};
}

} // namespace

TEST(HoldDirections, RewriteOurOfferByHoldState)
{
    const std::string head = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
    // A section without direction gets one at its end.
    const auto offer = [&](const std::string &direction, bool atEnd) {
        // An empty direction leaves the line out altogether. With atEnd the line follows rtpmap
        // instead of preceding it, which is where an added direction is expected.
        const std::string line = direction.empty() ? "" : "a=" + direction + "\r\n";
        return head + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\n" + (atEnd ? "" : line) +
               "a=rtpmap:111 OPUS/48000/2\r\n" + (atEnd ? line : "");
    };
    struct Row
    {
        bool local;
        bool remote;
        std::string from;
        std::string to;
    };
    // A missing direction counts as sendrecv. Holding on both sides always gives inactive. Local
    // and remote hold alone differ only for a missing direction and sendrecv, which turn into
    // sendonly and recvonly; for either one, recvonly becomes inactive and sendonly stays. The
    // last row checks that nothing changes without a hold.
    const std::vector<Row> rows = {
        {true, false, "", "sendonly"},         {true, false, "sendrecv", "sendonly"},
        {true, false, "recvonly", "inactive"}, {true, false, "sendonly", "sendonly"},
        {true, false, "inactive", "inactive"}, {true, true, "", "inactive"},
        {true, true, "sendrecv", "inactive"},  {true, true, "recvonly", "inactive"},
        {true, true, "sendonly", "inactive"},  {true, true, "inactive", "inactive"},
        {false, true, "", "recvonly"},         {false, true, "sendrecv", "recvonly"},
        {false, true, "recvonly", "inactive"}, {false, true, "sendonly", "sendonly"},
        {false, true, "inactive", "inactive"}, {false, false, "sendrecv", "sendrecv"},
    };
    for (const Row &row : rows) {
        // Labels a failing row by its input, for example "10 recvonly" for a local hold of a
        // recvonly offer.
        SCOPED_TRACE(std::to_string(row.local) + std::to_string(row.remote) + " " + row.from);
        // The second argument of the expected offer follows from the input: an existing line is
        // rewritten in place, a missing one is appended after rtpmap.
        EXPECT_EQ(holdDirections(offer(row.from, false), row.local, row.remote),
                  offer(row.to, row.from.empty()));
    }
    // Other sections and other lines stay as they were.
    const std::string mixed = head + "m=audio 9 RTP/SAVPF 111\r\na=sendrecv\r\n" +
                              "m=text 5000 RTP/AVP 98\r\na=sendrecv\r\n" +
                              "m=video 9 RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n";
    // Audio is rewritten in place and video, which had no direction, gets one after its last line.
    // The text section keeps sendrecv although the call is held, so only audio and video take
    // part.
    EXPECT_EQ(holdDirections(mixed, true, false),
              head + "m=audio 9 RTP/SAVPF 111\r\na=sendonly\r\n" +
                  "m=text 5000 RTP/AVP 98\r\na=sendrecv\r\n" +
                  "m=video 9 RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\na=sendonly\r\n");
}

// Walks one call through a whole hold and unhold by INVITE, checking at each stage which requests
// are refused, what is sent and when the callback runs.
TEST(Hold, HoldAndUnholdOfferTheirDirectionsAndReportFirst)
{
    ConfirmedCall call;
    // Drops the events of the call setup, so front() below is the first event caused by hold()
    // itself.
    call.seen.clear();
    std::vector<std::shared_ptr<IncomingResponse>> done;
    ASSERT_TRUE(call.session()->hold({}, [&](const auto &response) { done.push_back(response); }));
    // The event comes before anything is sent; the local media stops at once.
    EXPECT_EQ(call.seen.front(), "hold:local");
    EXPECT_FALSE(call.connection().local->audioEnabled);
    const std::string invite = *call.lastSentStarting("INVITE ");
    EXPECT_EQ(audioDirection(invite), "sendonly");
    EXPECT_EQ(lineOf(invite, "Content-Type"), "Content-Type: application/sdp");

    // Nothing more while the offer is out.
    EXPECT_FALSE(call.session()->hold());
    EXPECT_FALSE(call.session()->unhold());
    EXPECT_FALSE(call.session()->renegotiate());
    // The one INVITE is the hold's own: the three refused calls sent nothing and queued nothing
    // visible.
    EXPECT_EQ(call.countSent("INVITE "), 1);

    call.answer(invite, 200, "OK", withDirection(kAnswer, "recvonly"));
    EXPECT_EQ(call.countSent("ACK "), 1);
    // The callback waits for the final answer and runs once; the repeated 200 below must not run
    // it again.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(call.connection().remote.back().type, SdpType::answer);
    // A retransmitted 200 gets its ACK and nothing else.
    call.answer(invite, 200, "OK", withDirection(kAnswer, "recvonly"));
    EXPECT_EQ(call.countSent("ACK "), 2);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(call.session()->isOnHold(true));
    // Refused for a different reason than before: no offer is out any more, but the call is
    // already held locally.
    EXPECT_FALSE(call.session()->hold());

    call.seen.clear();
    ASSERT_TRUE(call.session()->unhold());
    EXPECT_EQ(call.seen.front(), "unhold");
    EXPECT_TRUE(call.connection().local->audioEnabled);
    const std::string resume = *call.lastSentStarting("INVITE ");
    EXPECT_EQ(audioDirection(resume), "sendrecv");
    call.answer(resume, 200, "OK", kAnswer);
    // With the local hold gone there is nothing to undo, so a second unhold is refused.
    EXPECT_FALSE(call.session()->unhold());
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(Hold, BothSidesHoldingOfferInactiveAndResumingWhileHeldOffersRecvonly)
{
    ConfirmedCall call;
    // The peer's sendonly offer puts the call on remote hold. Acknowledging it finishes that
    // exchange, so the hold below does not collide with an offer still in progress.
    call.ackPeer(call.peer("INVITE", "", withDirection(kOffer, "sendonly")));
    ASSERT_TRUE(call.session()->hold());
    const std::string held = *call.lastSentStarting("INVITE ");
    EXPECT_EQ(audioDirection(held), "inactive");
    call.answer(held, 200, "OK", withDirection(kAnswer, "inactive"));

    ASSERT_TRUE(call.session()->unhold());
    const std::string resumed = *call.lastSentStarting("INVITE ");
    // Only the remote hold is left, so sendrecv becomes recvonly, as in the table of
    // HoldDirections.
    EXPECT_EQ(audioDirection(resumed), "recvonly");
    // The peer still holds: our audio stays off.
    EXPECT_FALSE(call.connection().local->audioEnabled);
}

// The same hold sent as UPDATE: its 200 completes the exchange by itself, because in SIP only
// INVITE is followed by an ACK.
TEST(Hold, HoldByUpdateCarriesTheOfferAndNeedsNoAck)
{
    ConfirmedCall call;
    ReOfferOptions options;
    options.useUpdate = true;
    ASSERT_TRUE(call.session()->hold(options));
    const std::string update = *call.lastSentStarting("UPDATE ");
    EXPECT_EQ(audioDirection(update), "sendonly");
    EXPECT_EQ(lineOf(update, "Content-Type"), "Content-Type: application/sdp");
    call.answer(update, 200, "OK", withDirection(kAnswer, "recvonly"));
    EXPECT_EQ(call.countSent("ACK "), 0);
    EXPECT_TRUE(call.session()->isOnHold(true));
}

TEST(Hold, GlareIsRetriedOnceAfterTheRandomWait)
{
    ConfirmedCall call;
    ASSERT_TRUE(call.session()->hold());
    const std::string first = *call.lastSentStarting("INVITE ");
    call.answer(first, 491, "Request Pending");
    // The 491 does not trigger an immediate resend; the new offer waits for the clock.
    EXPECT_EQ(call.countSent("INVITE "), 1);
    // Still one offer outstanding while it waits.
    EXPECT_FALSE(call.session()->unhold());
    // This side did not choose the Call-ID: at most 2 s.
    call.clock.advance(2010);
    // The 2010 ms step covers the longest wait of 2000 ms with a small margin, so the test holds
    // whatever random value was drawn.
    ASSERT_EQ(call.countSent("INVITE "), 2);
    const std::string second = *call.lastSentStarting("INVITE ");
    // A new CSeq marks a new request rather than a retransmission of the first, and it still
    // carries the sendonly of the pending hold.
    EXPECT_NE(valueOf(second, "CSeq"), valueOf(first, "CSeq"));
    EXPECT_EQ(audioDirection(second), "sendonly");
    call.answer(second, 200, "OK", withDirection(kAnswer, "recvonly"));
    EXPECT_TRUE(call.session()->isOnHold(true));
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
    // Ten more seconds would expose a leftover retry timer or a repeated INVITE.
    call.clock.advance(10000);
    EXPECT_EQ(call.countSent("INVITE "), 2);
}

// A hold takes effect before the peer agrees, so a refusal has to roll it back: the local hold is
// cleared, audio is switched on again and an "unhold" event tells listeners.
TEST(Hold, RefusedHoldIsUndoneAndTheCallStaysUp)
{
    struct Row
    {
        std::vector<int> answers;
    };
    // 491 appears twice because the first one is only retried; the second makes the hold fail. 488
    // and 500 fail it at once.
    for (const Row &row : {Row{{488}}, Row{{491, 491}}, Row{{500}}}) {
        SCOPED_TRACE(row.answers.back());
        ConfirmedCall call;
        auto handlers = std::make_shared<EventManager>();
        int failed = 0;
        Listener keep;
        handlers->on<EventCallFailed>(keep, [&](const auto &) { ++failed; });
        ReOfferOptions options;
        options.eventHandlers = handlers;
        ASSERT_TRUE(call.session()->hold(options));
        for (int code : row.answers) {
            // Takes the newest INVITE each time, so in the 491 row the second answer goes to the
            // retry that the clock step below let out.
            call.answer(*call.lastSentStarting("INVITE "), code, "Refused");
            call.clock.advance(2010);
        }
        // One report per hold, also in the 491 row, where the first refusal must stay silent.
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(call.session()->isOnHold(true));
        EXPECT_EQ(call.seen.back(), "unhold");
        EXPECT_TRUE(call.connection().local->audioEnabled);
        EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
        EXPECT_EQ(call.countSent("BYE "), 0);
    }
}

// The mirror case: a refused unhold returns to the held state and reports "hold:local" again,
// since the peer never agreed to resume.
TEST(Hold, RefusedUnholdKeepsTheCallHeld)
{
    ConfirmedCall call;
    ASSERT_TRUE(call.session()->hold());
    call.answer(*call.lastSentStarting("INVITE "), 200, "OK", kAnswer);
    ASSERT_TRUE(call.session()->unhold());
    call.answer(*call.lastSentStarting("INVITE "), 488, "Not Acceptable Here");
    EXPECT_TRUE(call.session()->isOnHold(true));
    EXPECT_EQ(call.seen.back(), "hold:local");
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

// Unlike the refusals above, 481 and 408 end the whole call. Both give the same cause with code
// 500, so the response code itself is not passed on, and a BYE is still sent.
TEST(Hold, DialogErrorsStillEndTheCall)
{
    struct Row
    {
        int code;
        ErrorCause cause;
    };
    for (const Row &row : {Row{481, ErrorCause{500, "Dialog Error", "Dialog Error"}},
                           Row{408, ErrorCause{500, "Dialog Error", "Dialog Error"}}}) {
        ConfirmedCall call;
        ASSERT_TRUE(call.session()->hold());
        call.answer(*call.lastSentStarting("INVITE "), row.code, "Gone");
        EXPECT_EQ(call.session()->status(), RtcSessionState::terminated);
        EXPECT_EQ(call.endCause, row.cause);
        EXPECT_EQ(call.countSent("BYE "), 1);
    }
}

TEST(Hold, AnswerWithoutSdpFailsTheHold)
{
    ConfirmedCall call;
    ReOfferOptions options;
    options.useUpdate = true;
    ASSERT_TRUE(call.session()->hold(options));
    // The body is present but blank, holding only a space and a line end. A 200 alone does not
    // confirm the hold; without an SDP answer it is undone while the call stays up.
    call.answer(*call.lastSentStarting("UPDATE "), 200, "OK", " \r\n");
    EXPECT_FALSE(call.session()->isOnHold(true));
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(Renegotiate, ChoosesThePlainOrTheVideoPath)
{
    struct Row
    {
        std::string name;
        // An absent value and a given one are different cases: the first two rows share the same
        // offer constraints and differ only in whether media constraints were given, yet take
        // different paths.
        std::optional<QVariantMap> media;
        std::optional<QVariantMap> offer;
        bool videoPath;
    };
    const QVariantMap audioOnly{{"audio", true}, {"video", false}};
    const QVariantMap plainOffer{{"mandatory", QVariantMap{}}, {"optional", QVariantList{}}};
    // Video is chosen when media constraints ask for it, either directly or inside a mandatory
    // map, where 1 counts as true even beside video false. With no media constraints it is the
    // default, unless offerToReceiveVideo is set. A mandatory value that is not a map is ignored.
    const std::vector<Row> rows = {
        {"telephony's offer", audioOnly, plainOffer, false},
        {"nothing given", std::nullopt, plainOffer, true},
        {"video asked", QVariantMap{{"video", true}}, std::nullopt, true},
        {"offerToReceiveVideo", std::nullopt, QVariantMap{{"offerToReceiveVideo", true}}, false},
        {"mandatory video", QVariantMap{{"video", false}, {"mandatory", QVariantMap{{"video", 1}}}},
         std::nullopt, true},
        {"mandatory not a map", QVariantMap{{"mandatory", 5}}, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ConfirmedCall call;
        ReOfferOptions options;
        options.mediaConstraints = row.media;
        options.rtcOfferConstraints = row.offer;
        int doneCalls = 0;
        ASSERT_TRUE(call.session()->renegotiate(options, [&](const auto &) { ++doneCalls; }));
        // The call's own capture asked for audio; only the upgrade opens a camera alone.
        const bool cameraOpened = !call.connection().captureConstraints.value("audio").toBool();
        // The fake keeps the constraints of its latest capture. The plain path captures nothing
        // new, so audio still reads true from the call setup; the video path overwrites it with a
        // capture that lacks audio.
        EXPECT_EQ(cameraOpened, row.videoPath);
        const std::string invite = *call.lastSentStarting("INVITE ");
        call.answer(invite, 200, "OK", kAnswer);
        // Both paths end in an INVITE whose answer runs the callback once.
        EXPECT_EQ(doneCalls, 1);
    }
}

TEST(Renegotiate, CameraFailureReportsAndKeepsTheCall)
{
    ConfirmedCall call;
    // Set after the call is up, so the setup capture succeeded and only the camera capture of the
    // renegotiation fails.
    call.connection().failCapture = true;
    auto handlers = std::make_shared<EventManager>();
    std::optional<ErrorCause> cause;
    Listener keep;
    handlers->on<EventCallFailed>(keep, [&](const EventCallFailed &e) { cause = e.cause; });
    ReOfferOptions options;
    options.eventHandlers = handlers;
    // Returns true even though the capture fails: the return value only says the request was
    // accepted, and the failure arrives through the event handlers.
    ASSERT_TRUE(call.session()->renegotiate(options));
    EXPECT_EQ(cause, (ErrorCause{480, "User Denied Media Access", "User Denied Media Access"}));
    // The camera is opened before an offer is made, so its failure leaves nothing sent to the peer
    // and the call as it was.
    EXPECT_EQ(call.countSent("INVITE "), 0);
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}
