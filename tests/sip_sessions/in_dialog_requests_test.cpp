// Requests of the peer inside a call: the answers by method and state, re-INVITE with and
// without offer, UPDATE, remote hold, the offer hook and Replaces.
#include "sip_sessions/in_dialog_fixture.h"

#include "talvenet/exceptions.h"
#include "talvenet/rtc_session/hold_directions.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Plays the peer's side of an established call and checks what comes back. Apart from the
// readOfferedHold table, the tests bring a session to a state, deliver a request as SIP text and
// read the answer from the messages sent, while handlers on sessionListener record the events.
// CSeq numbers tie the steps together: peer() raises the number and returns it, and an accepted
// re-INVITE needs ackPeer() with that same number before the session is confirmed again. Until
// then further requests meet the rules of an unacknowledged call.
const std::string kOffer = FakeMediaSession::sdp("actpass");

// Keeps the reason phrase with the code, because two refusals here differ by nothing else: 403
// Wrong Status comes from the state, 403 Forbidden from a rejected re-INVITE.
std::string statusOf(const std::string &response)
{
    return firstLine(response);
}

} // namespace

TEST(InDialogRequests, AnswersByMethodAndState)
{
    enum class At { waitingForAnswer, waitingForAck, confirmed };
    struct Row
    {
        At at;
        std::string method;
        std::string expected;
    };
    // The requests carry no body and add no headers, so the rows also show which check comes
    // first. INFO is 415 in the three states, whereas REFER is 403 before the answer and 400
    // afterwards. BYE gets its 200 in the confirmed state; one step earlier it is still 403.
    const std::vector<Row> rows = {
        {At::confirmed, "UPDATE", "SIP/2.0 200 OK"},
        {At::confirmed, "INFO", "SIP/2.0 415 Unsupported Media Type"},
        {At::confirmed, "REFER", "SIP/2.0 400 Bad Request"},
        {At::confirmed, "NOTIFY", "SIP/2.0 400 Bad Request"},
        {At::confirmed, "BYE", "SIP/2.0 200 OK"},
        {At::waitingForAck, "BYE", "SIP/2.0 403 Wrong Status"},
        {At::waitingForAck, "INVITE", "SIP/2.0 491 Request Pending"},
        {At::waitingForAck, "UPDATE", "SIP/2.0 403 Wrong Status"},
        {At::waitingForAck, "REFER", "SIP/2.0 400 Bad Request"},
        {At::waitingForAck, "NOTIFY", "SIP/2.0 400 Bad Request"},
        {At::waitingForAck, "INFO", "SIP/2.0 415 Unsupported Media Type"},
        {At::waitingForAnswer, "UPDATE", "SIP/2.0 403 Wrong Status"},
        {At::waitingForAnswer, "REFER", "SIP/2.0 403 Wrong Status"},
        {At::waitingForAnswer, "BYE", "SIP/2.0 403 Wrong Status"},
        {At::waitingForAnswer, "INFO", "SIP/2.0 415 Unsupported Media Type"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.method + " in state " + std::to_string(int(row.at)));
        SessionFixture f;
        f.deliver(f.request("INVITE", "", "", kOffer));
        // The 180 already carries the local tag, so the rows that stop before answer() can address
        // the session too.
        std::string tag = valueOf(*f.lastSentStarting("SIP/2.0 180"), "To");
        tag = tag.substr(tag.find("tag=") + 4);
        if (row.at != At::waitingForAnswer)
            runSync(f.session()->answer());
        if (row.at == At::confirmed)
            f.deliver(f.request("ACK", tag));
        f.deliver(f.request(row.method, tag, "", "", 2));
        EXPECT_EQ(statusOf(f.lastSent()), row.expected);
    }
}

TEST(InDialogRequests, ByeWhileTheReinviteWaitsForItsAckIsRefused)
{
    ConfirmedCall call;
    // With no EventReInvite handler registered, the 200 leaves while the request is being
    // delivered, and the session falls back to waitingForAck.
    const int cseq = call.peer("INVITE", "", kOffer);
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
    EXPECT_EQ(call.session()->status(), RtcSessionState::waitingForAck);
    call.peer("BYE");
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 403 Wrong Status");
    // The INVITE had CSeq 2 and the refused BYE 3. An ACK repeats the number of the INVITE it
    // acknowledges, so it is sent with 2.
    call.ackPeer(cseq);
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

// Feeds SDP straight to readOfferedHold, without a call. Each audio or video section replaces the
// reading of the one before: audio sendonly followed by video sendrecv gives no hold, audio
// sendrecv followed by video inactive gives one.
TEST(InDialogRequests, RemoteHoldIsTheLastAudioOrVideoSection)
{
    struct Row
    {
        std::string name;
        std::string sdp;
        bool hold;
        bool video;
    };
    const std::string head = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
    const std::string audio = "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n";
    const std::string video = "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n";
    // sendonly and inactive count as hold because the peer no longer takes our media; recvonly
    // does not. A section without a direction inherits the session's, and with none there either
    // it is sendrecv. The text section is passed over, so its sendonly leaves hold false.
    const std::vector<Row> rows = {
        {"audio sendonly", head + audio + "a=sendonly\r\n", true, false},
        {"audio inactive", head + audio + "a=inactive\r\n", true, false},
        {"audio recvonly", head + audio + "a=recvonly\r\n", false, false},
        {"audio without direction", head + audio, false, false},
        {"audio sendonly, video sendrecv",
         head + audio + "a=sendonly\r\n" + video + "a=sendrecv\r\n", false, true},
        {"audio sendrecv, video inactive",
         head + audio + "a=sendrecv\r\n" + video + "a=inactive\r\n", true, true},
        {"session sendonly", head + "a=sendonly\r\n" + audio, true, false},
        {"session sendonly, media sendrecv", head + "a=sendonly\r\n" + audio + "a=sendrecv\r\n",
         false, false},
        {"no media", head, false, false},
        {"text only", head + "m=text 5000 RTP/AVP 98\r\na=sendonly\r\n", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const OfferedHold read = readOfferedHold(halvestra::webrtc::readSdpForSessions(row.sdp));
        EXPECT_EQ(read.hold, row.hold);
        EXPECT_EQ(read.video, row.video);
    }
}

TEST(InDialogRequests, ReinviteOfferHoldsAndResumesInOrder)
{
    ConfirmedCall call;
    std::vector<std::shared_ptr<IncomingRequest>> reinvites;
    // Holds the callback of the latest event, so the test decides when the 200 leaves. The second
    // re-INVITE overwrites it; each accept({}) below therefore answers the request delivered just
    // before.
    std::function<bool(const QVariantMap &)> accept;
    call.session()->on<EventReInvite>(call.sessionListener, [&](const EventReInvite &e) {
        call.seen.push_back("reinvite");
        reinvites.push_back(e.request);
        EXPECT_TRUE(e.hasAudio);
        EXPECT_FALSE(e.hasVideo);
        accept = e.callback;
    });
    call.seen.clear();
    const int cseq = call.peer("INVITE", "", withDirection(kOffer, "sendonly"));
    // Peer's offer, the hold, our answer, then the event; the 200 waits for the callback.
    EXPECT_EQ(call.seen, (std::vector<std::string>{"sdp", "hold:remote", "sdp", "reinvite"}));
    EXPECT_TRUE(call.session()->isOnHold(false));
    // The peer's hold also switches off our own audio, and the resume further down has to switch
    // it back on.
    EXPECT_FALSE(call.connection().local->audioEnabled);
    EXPECT_NE(statusOf(call.lastSent()), "SIP/2.0 200 OK");
    ASSERT_TRUE(accept);
    EXPECT_TRUE(accept({}));
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
    EXPECT_NE(call.lastResponse().find("a=setup:active"), std::string::npos);
    // Without this ACK the session would stay in waitingForAck, and the next re-INVITE would be
    // turned away with 491.
    call.ackPeer(cseq);

    call.seen.clear();
    const int resume = call.peer("INVITE", "", kOffer);
    EXPECT_EQ(call.seen, (std::vector<std::string>{"sdp", "unhold", "sdp", "reinvite"}));
    EXPECT_FALSE(call.session()->isOnHold(false));
    EXPECT_TRUE(call.connection().local->audioEnabled);
    EXPECT_TRUE(accept({}));
    call.ackPeer(resume);
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(InDialogRequests, RejectChecksItsCodeAndAnswers403ByDefault)
{
    ConfirmedCall call;
    std::function<bool(const QVariantMap &)> reject;
    call.session()->on<EventReInvite>(call.sessionListener,
                                      [&](const EventReInvite &e) { reject = e.reject; });
    call.peer("INVITE", "", kOffer);
    ASSERT_TRUE(reject);
    // 299 and 700 are the nearest values outside SIP's final failure codes, 300 to 699. A refused
    // code must not use up the request: reject({}) after the loop still returns true and sends its
    // answer.
    for (int code : {299, 700}) {
        try {
            reject({{QStringLiteral("status_code"), code}});
            ADD_FAILURE() << "no TypeError for " << code;
        } catch (const TypeError &error) {
            EXPECT_EQ(std::string(error.what()), "Invalid status_code: " + std::to_string(code));
        }
    }
    EXPECT_TRUE(reject({}));
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 403 Forbidden");
    // No ACK is delivered here, yet the call is confirmed: unlike an accepted re-INVITE, a refused
    // one leaves the state as it was.
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(InDialogRequests, ReinviteWithoutOfferGetsOursRewrittenForHoldAndNeedsTheAnswer)
{
    ConfirmedCall call;
    // peer() returns the CSeq of the holding re-INVITE, which goes straight into the ACK. The hold
    // has to be complete before the next request, because it decides the direction of our offer.
    call.ackPeer(call.peer("INVITE", "", withDirection(kOffer, "sendonly")));
    ASSERT_TRUE(call.session()->isOnHold(false));
    const int cseq = call.peer("INVITE");
    const std::string ok = call.lastResponse();
    EXPECT_EQ(statusOf(ok), "SIP/2.0 200 OK");
    // Our offer while the peer holds: recvonly where the engine wrote sendrecv.
    EXPECT_NE(ok.find("a=recvonly"), std::string::npos);
    EXPECT_EQ(ok.find("a=sendrecv"), std::string::npos);
    EXPECT_EQ(valueOf(ok, "Content-Type"), "application/sdp");

    call.ackPeer(cseq); // without the answer
    const std::string *bye = call.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_EQ(valueOf(*bye, "Reason").rfind("SIP ;cause=400;", 0), 0u);
    EXPECT_EQ(call.endCause->cause, "Missing SDP");
}

TEST(InDialogRequests, ReinviteWithoutOfferTakesTheAnswerFromTheAck)
{
    ConfirmedCall call;
    const int cseq = call.peer("INVITE");
    // With no offer in the re-INVITE the roles turn round: the 200 brings our offer, and the
    // peer's answer has to come with the ACK.
    EXPECT_EQ(call.connection().localSdp->type, SdpType::offer);
    call.ackPeer(cseq, FakeMediaSession::sdp("active"));
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(call.connection().remote.back().type, SdpType::answer);
}

// The content type is compared exactly: Application/SDP differs from the accepted value in upper
// case alone and is still refused.
TEST(InDialogRequests, OffersOfOtherContentTypesAre415)
{
    ConfirmedCall call;
    for (const std::string method : {"INVITE", "UPDATE"}) {
        // Built by hand because the header has to be changed before delivery. The counter is
        // raised as peer() would do it, giving CSeq 2 to the INVITE and 3 to the UPDATE.
        std::string text = call.request(method, call.toTag, "", kOffer, ++call.peerCseq);
        const std::string type = "Content-Type: application/sdp";
        text.replace(text.find(type), type.size(), "Content-Type: Application/SDP");
        call.deliver(text);
        EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 415 Unsupported Media Type") << method;
    }
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(InDialogRequests, UpdateWithoutBodyIsAnswered200AfterTheEvent)
{
    ConfirmedCall call;
    int updates = 0;
    call.session()->on<EventUpdate>(call.sessionListener, [&](const auto &) { ++updates; });
    call.peer("UPDATE");
    EXPECT_EQ(updates, 1);
    const std::string ok = call.lastResponse();
    EXPECT_EQ(statusOf(ok), "SIP/2.0 200 OK");
    EXPECT_EQ(valueOf(ok, "Content-Length"), "0");
    EXPECT_EQ(lineOf(ok, "Contact").rfind("Contact: <sip:", 0), 0u);

    // An UPDATE has no ACK, so the second can follow at once. This one carries an offer, and its
    // 200 must bring the answer.
    call.peer("UPDATE", "", withDirection(kOffer, "inactive"));
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
    EXPECT_NE(call.lastResponse().find("a=setup:active"), std::string::npos);
    EXPECT_TRUE(call.session()->isOnHold(false));
}

TEST(InDialogRequests, OfferThatCannotBeAppliedIs488AndChangesNothing)
{
    ConfirmedCall call;
    call.connection().failRemote = true;
    // The offer is sendonly, so a hold recorded before the description was applied would show up
    // in isOnHold below.
    call.peer("INVITE", "", withDirection(kOffer, "sendonly"));
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 488 Not Acceptable Here");
    EXPECT_FALSE(call.session()->isOnHold(false));
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
}

TEST(InDialogRequests, TextSectionOfAnOfferIsAnsweredAtPortZero)
{
    ConfirmedCall call;
    // The media engine is not given the text section, but an SDP answer needs a line for each one
    // offered. The section is put back with port 0, which means rejected, and keeps its mid.
    call.peer("INVITE", "", kOffer + "m=text 5000 RTP/AVP 98\r\na=mid:t1\r\n");
    const std::string ok = call.lastResponse();
    EXPECT_EQ(statusOf(ok), "SIP/2.0 200 OK");
    EXPECT_NE(ok.find("m=text 0 RTP/AVP 98\r\na=mid:t1"), std::string::npos);
    EXPECT_EQ(call.connection().remote.back().sdp.find("m=text"), std::string::npos);
}

TEST(InDialogRequests, HookRunsInsteadOfTheBuiltInVideoUpgradeAndItsFailureStillAnswers)
{
    const std::string videoOffer = kOffer + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video1\r\n"
                                            "a=sendrecv\r\na=rtpmap:96 VP8/90000\r\n";
    ConfirmedCall call;
    call.connection().camera = true;
    int hooked = 0;
    call.session()->inDialogOfferHook = [&](MediaSession &) -> QCoro::Task<void> {
        ++hooked;
        throw std::runtime_error("video layer busy");
        // Not reached, but it makes the lambda a coroutine, so the exception is stored in the task
        // and surfaces when that is awaited, not at the call.
        co_return;
    };
    call.peer("INVITE", "", videoOffer);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(call.connection().deviceQueries, 0);
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
    EXPECT_NE(call.lastResponse().find("a=setup:active"), std::string::npos);
}

TEST(InDialogRequests, BuiltInVideoUpgradeSendsTheCameraWhenThereIsOne)
{
    const std::string videoOffer = kOffer + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video1\r\n"
                                            "a=sendrecv\r\na=rtpmap:96 VP8/90000\r\n";
    struct Row
    {
        bool camera;
        bool failDevices;
        bool sendsVideo;
    };
    // In the third row there is a camera but the device query fails. That must end like having
    // none: the 200 goes out and no video is sent.
    for (const Row row :
         {Row{true, false, true}, Row{false, false, false}, Row{true, true, false}}) {
        ConfirmedCall call;
        call.connection().camera = row.camera;
        call.connection().failDevices = row.failDevices;
        int localStreams = 0;
        call.session()->on<EventStream>(call.sessionListener, [&](const EventStream &e) {
            localStreams += e.originator == Originator::local;
        });
        call.peer("INVITE", "", videoOffer);
        EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
        EXPECT_EQ(localStreams, row.sendsVideo ? 1 : 0);
        EXPECT_EQ(call.session()->localMediaStream()->hasVideo(), row.sendsVideo);
        if (row.sendsVideo) {
            // The call already has its audio, so the upgrade captures video alone. A missing audio
            // key would read as false too.
            EXPECT_EQ(call.connection().captureConstraints.value("audio").toBool(), false);
        }
    }
}

// A request of a second call "in-2" from the same peer, as a transferred party sends it.
std::string inSecondCall(std::string text, const std::string &extra = "")
{
    text.replace(text.find("Call-ID: in-1"), 13, "Call-ID: in-2");
    text.replace(text.find("tag=caller1"), 11, "tag=caller2");
    // A replaced length of 0 makes this an insertion before Content-Length, so extra must end its
    // own line with CRLF or be empty.
    text.replace(text.find("Content-Length"), 0, extra);
    return text;
}

TEST(InDialogRequests, ReplacesOfAConfirmedCallTakesItsPlaceOnceTheNewCallIsConfirmed)
{
    ConfirmedCall call;
    const std::shared_ptr<RTCSession> replaced = call.session();
    int replaces = 0;
    replaced->on<EventReplaces>(call.sessionListener, [&](const auto &) { ++replaces; });
    // to-tag names our tag and from-tag the peer's, as seen by the side that receives the Replaces
    // header.
    call.deliver(inSecondCall(call.request("INVITE", "", "", kOffer, 1),
                              "Replaces: in-1;to-tag=" + call.toTag + ";from-tag=caller1\r\n"));
    EXPECT_EQ(replaces, 1);
    ASSERT_EQ(call.sessions.size(), 2u);
    const std::shared_ptr<RTCSession> replacing = call.session();
    EXPECT_EQ(replacing->replacedSession(), replaced);
    EXPECT_EQ(replacing->direction(), Direction::incoming);

    // Answered, the old call still carries the conversation until the ACK arrives.
    runSync(replacing->answer());
    EXPECT_EQ(statusOf(call.lastResponse()), "SIP/2.0 200 OK");
    EXPECT_EQ(replaced->status(), RtcSessionState::confirmed);
    const std::size_t before = call.socket->sent.size();
    call.deliver(inSecondCall(call.request("ACK", replacing->dialog()->id.local_tag, "", "", 1)));
    EXPECT_EQ(replacing->status(), RtcSessionState::confirmed);
    EXPECT_EQ(replaced->status(), RtcSessionState::terminated);
    const std::string *bye = call.lastSentStarting("BYE ");
    ASSERT_TRUE(bye);
    EXPECT_EQ(lineOf(*bye, "Call-ID"), "Call-ID: in-1");
    EXPECT_EQ(call.sentSince(before), std::vector<std::string>{firstLine(*bye)});
}

TEST(InDialogRequests, ReplacesOnlyWhileRingingIsRefusedForAnEstablishedCall)
{
    ConfirmedCall call;
    // early-only limits the replacement to a call that has not been answered. This one is
    // confirmed, so the INVITE is refused and no second session is left.
    call.deliver(
        inSecondCall(call.request("INVITE", "", "", kOffer, 1),
                     "Replaces: in-1;to-tag=" + call.toTag + ";from-tag=caller1;early-only\r\n"));
    EXPECT_EQ(statusOf(call.lastSent()), "SIP/2.0 486 Busy Here");
    EXPECT_EQ(call.session()->status(), RtcSessionState::confirmed);
    EXPECT_EQ(call.ua->sessions().size(), 1u);
}

TEST(InDialogRequests, ReinviteAnswerIsRepeatedUnchangedUntilItsAck)
{
    ConfirmedCall call;
    const int cseq = call.peer("INVITE", "Session-Expires: 120\r\n", kOffer);
    const std::string first = call.lastResponse();
    EXPECT_EQ(valueOf(first, "Session-Expires"), "120;refresher=uas");
    call.clock.advance(500);
    // Three in total: the 200 to the first INVITE, the one to the re-INVITE and its repeat after
    // 500 ms.
    EXPECT_EQ(call.countSent("SIP/2.0 200"), 3);
    EXPECT_EQ(call.lastResponse(), first);
    call.ackPeer(cseq);
    call.clock.advance(5000);
    EXPECT_EQ(call.countSent("SIP/2.0 200"), 3);
}
