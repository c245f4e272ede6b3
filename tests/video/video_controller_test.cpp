// The video controller's state machine over a scripted video engine: when video may be asked
// for, the signals it sends and answers, both timeouts (with the early "seen" kept), the phone's
// hold and transfer, the screen and the loudspeaker.
#include "video_app_fixture.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Apart from the number check, the tests build an app with makeApp, put a call up with inCall and
// then play the other parties by hand. Engine events go in through video->send or signal, phone
// changes through changePhone or phoneEngine, and time passes through app->clock. Results are read
// from state() and from the lists the scripted engine keeps of requests, accepts, ends and sent
// signals. Operations started with unawaited get a processEvents call before their results are
// checked. Where those lists matter across several scenarios, a fresh engine is put in place
// before makeApp so that they start empty.
const QString kCall = QStringLiteral("c1");

// The camera flag stays empty, so comparing a sent signal with this value also proves that a
// decline carries no flag.
VideoSignal declinedFor(VideoDeclineReason reason)
{
    return VideoSignal{VideoSignalEvent::declined, reason, std::nullopt};
}

} // namespace

TEST(VideoInternalNumber, TwoToSixDigitsWithoutLeadingZero)
{
    // The length bounds are tried from both sides: two and six digits pass, one and seven do not.
    // Spaces around the digits are ignored, so " 471 " is internal, while a leading zero or a plus
    // sign rules a number out. A null string and a missing number both give false.
    const struct
    {
        std::optional<QString> number;
        bool internal;
    } cases[] = {
        {QStringLiteral("12"), true},
        {QStringLiteral(" 471 "), true},
        {QStringLiteral("102"), true},
        {QStringLiteral("999999"), true},
        {QStringLiteral("1"), false},
        {QStringLiteral("0471"), false},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("+48123"), false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VideoCallController::isInternalNumber(c.number), c.internal)
            << c.number.value_or(QStringLiteral("none")).toStdString();
}

TEST_F(VideoAppTest, WithoutAVideoEngineVideoIsUnsupported)
{
    // The comparison with a default VideoCallState covers the whole state: even with a call up, no
    // field, the call id included, may differ from its default.
    makeApp(false);
    inCall();
    EXPECT_EQ(state(), VideoCallState());
    EXPECT_FALSE(state().canRequest());
}

TEST_F(VideoAppTest, AConfirmedColleagueCallMayAskForVideo)
{
    makeApp();
    inCall();
    EXPECT_TRUE(state().supported);
    EXPECT_EQ(state().callId, kCall);
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_FALSE(state().unavailable);
    EXPECT_TRUE(state().canRequest());
}

TEST_F(VideoAppTest, UnavailableReasonsFollowTheNumberTheNetworkAndTheCamera)
{
    makeApp();
    // The number is written with spaces and a country code, which the internal number test
    // rejects, so the colleague-only rule applies.
    inCall(QStringLiteral("+48 22 100 10 01"));
    EXPECT_EQ(state().unavailable, VideoUnavailable::external);
    changePhone([](PhoneState &s) { s.remoteNumber.reset(); });
    EXPECT_FALSE(state().unavailable) << "a call without a number is not taken for an outside one";
    // The network flag is changed between two phone updates. The mute that follows has no bearing
    // on video; it gives the controller a phone change on which to work out the reason again. With
    // the number already gone, the network is the one reason left.
    video->companyNetwork = false;
    changePhone([](PhoneState &s) { s.isMuted = true; });
    EXPECT_EQ(state().unavailable, VideoUnavailable::outsideNetwork);
}

TEST_F(VideoAppTest, AnUnseenRequestMarksThePeerWithoutVideo)
{
    makeApp();
    inCall();
    request();
    EXPECT_EQ(video->requests, QStringList{kCall});
    EXPECT_EQ(state().phase, VideoPhase::requesting);
    // The two steps bracket the not-seen wait: at 5.9 s the request still stands, at 6.1 s it has
    // been given up. The engine is then told to end the attempt, and the recorded reason keeps
    // this call from asking again.
    app->clock->advance(5900ms);
    EXPECT_EQ(state().phase, VideoPhase::requesting);
    app->clock->advance(200ms);
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_EQ(state().unavailable, VideoUnavailable::peerWithoutVideo);
    EXPECT_EQ(video->ends, QStringList{kCall});
    EXPECT_FALSE(state().canRequest());
}

TEST_F(VideoAppTest, ASeenRequestWithoutAnswerEndsDeclined)
{
    makeApp();
    inCall();
    request();
    // Being seen replaces the short wait with a long one. The clock has not moved yet, so the long
    // wait ends at 29 + 1 = 30 s. The peer evidently has video, so the outcome is a notice and not
    // an unavailable reason.
    signal(VideoSignalEvent::seen);
    app->clock->advance(29s);
    EXPECT_EQ(state().phase, VideoPhase::requesting);
    app->clock->advance(1s);
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_EQ(state().notice, VideoNotice::declined);
    EXPECT_FALSE(state().unavailable);
}

TEST_F(VideoAppTest, ASeenBeforeTheRequestAnswersKeepsTheNotSeenWaitOut)
{
    makeApp();
    // Holding the start leaves the request operation suspended inside the engine, which lets the
    // peer's signal overtake its completion.
    video->holdStarts = true;
    inCall();
    request();
    signal(VideoSignalEvent::seen);
    video->release();
    ASSERT_TRUE(waitUntil([&] { return video->requests.size() == 1; }));
    QCoreApplication::processEvents();
    // Seven seconds is past the six-second not-seen wait but well inside the thirty-second answer
    // wait. If the completed request started the short wait regardless of the earlier signal, the
    // phase would be voice here and the peer marked as without video.
    app->clock->advance(7s);
    EXPECT_EQ(state().phase, VideoPhase::requesting) << "the peer has seen the request";
    EXPECT_FALSE(state().unavailable);
    signal(VideoSignalEvent::accepted);
    EXPECT_EQ(state().phase, VideoPhase::active);
}

TEST_F(VideoAppTest, AFailedRequestCancelsTheAnswerWaitOfAnEarlySeen)
{
    for (const VideoStartResult result : {VideoStartResult::failed, VideoStartResult::noCamera}) {
        video = std::make_shared<ScriptedVideoEngine>();
        makeApp();
        // The start is held so that the early signal can set the answer wait going before the
        // engine reports its failure.
        video->holdStarts = true;
        video->requestResult = result;
        inCall();
        request();
        signal(VideoSignalEvent::seen);
        video->release();
        QCoreApplication::processEvents();
        // The snapshot is taken once the failure has been handled. Advancing 31 s passes the 30 s
        // answer wait, so a timer left running would change some field and break the comparison.
        // The separate notice check is needed because a wrong notice already in the snapshot would
        // compare equal to itself.
        const VideoCallState after = state();
        EXPECT_EQ(after.phase, VideoPhase::voice);
        app->clock->advance(31s);
        EXPECT_EQ(state(), after) << "no stray declined notice";
        EXPECT_NE(state().notice, VideoNotice::declined);
    }
}

TEST_F(VideoAppTest, AnOperationStopsWhenItsCallChangesDuringTheCameraPrompt)
{
    // What happens while the user looks at the camera prompt, and whether the operation was
    // a request of this side or the acceptance of the peer's.
    enum class During { callEnds, peerWithdraws, appCloses };
    // A withdrawal is paired with accepting alone, since without an offer from the peer there is
    // nothing to withdraw. The other two interruptions are tried for both directions.
    const struct
    {
        bool accepting;
        During during;
    } cases[] = {
        {false, During::callEnds},  {true, During::callEnds},  {true, During::peerWithdraws},
        {false, During::appCloses}, {true, During::appCloses},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "accepting " << c.accepting << ", during " << int(c.during));
        video = std::make_shared<ScriptedVideoEngine>();
        camera = std::make_shared<ScriptedCamera>();
        // The prompt stays open until release, so the operation is suspended at the camera
        // question while the call or the app changes under it.
        camera->holdAnswer = true;
        makeApp();
        inCall();
        if (c.accepting) {
            video->send(VideoOffered{kCall});
            ASSERT_EQ(state().phase, VideoPhase::incoming);
            unawaited(controller()->accept(), ignoreTaskError);
        } else {
            unawaited(controller()->request(), ignoreTaskError);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(camera->asked, 1);
        // An accepted offer has already produced a seen signal, so the later check compares counts
        // and does not expect an empty list.
        const int signalsBefore = int(video->sent.size());
        switch (c.during) {
        case During::callEnds:
            phoneEngine->sendCallEnded(kCall, CallEndReason::normal);
            break;
        case During::peerWithdraws:
            video->send(VideoWithdrawn{kCall});
            break;
        case During::appCloses:
            // This destroys the app while its operation is still waiting for the camera. The
            // engine and camera are shared pointers held by the test, so they can still be
            // released and inspected afterwards, whereas state() can't be read without an app.
            app.reset();
            break;
        }
        // The answer comes after the interruption. An operation that resumed without checking its
        // call again would go on to request or accept video, which the recorded lists would show.
        camera->release();
        QCoreApplication::processEvents();
        EXPECT_TRUE(video->requests.isEmpty());
        EXPECT_TRUE(video->accepts.isEmpty());
        EXPECT_EQ(video->sent.size(), signalsBefore) << "nothing is sent after the prompt";
        if (app) {
            EXPECT_EQ(state().phase, VideoPhase::voice);
        }
    }
}

TEST_F(VideoAppTest, DeclinedSignalsGiveTheirNotices)
{
    const std::pair<std::optional<VideoDeclineReason>, VideoNotice> cases[] = {
        {VideoDeclineReason::user, VideoNotice::declined},
        {VideoDeclineReason::outsideNetwork, VideoNotice::peerOutsideNetwork},
        {VideoDeclineReason::camera, VideoNotice::peerNoCamera},
    };
    for (const auto &[reason, notice] : cases) {
        video = std::make_shared<ScriptedVideoEngine>();
        makeApp();
        inCall();
        request();
        // The peer reports the request as seen before refusing it, so each refusal arrives during
        // the answer wait.
        signal(VideoSignalEvent::seen);
        signal(VideoSignalEvent::declined, reason);
        EXPECT_EQ(state().phase, VideoPhase::voice);
        EXPECT_EQ(state().notice, notice);
        // One entry shows that a refusal also ends the attempt in the engine, and does so once.
        EXPECT_EQ(video->ends.size(), 1);
    }
}

TEST_F(VideoAppTest, AcceptedRequestRunsAndTheRequesterLeavesWithoutEnded)
{
    makeApp();
    inCall();
    request();
    signal(VideoSignalEvent::accepted);
    EXPECT_EQ(state().phase, VideoPhase::active);
    // The screen is kept on from the moment video becomes active; the request phase before it adds
    // no call. Leaving video adds the matching false, so the full list is true, false.
    EXPECT_EQ(awake->calls, QList<bool>{true});
    unawaited(controller()->backToVoice(), ignoreTaskError);
    QCoreApplication::processEvents();
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_EQ(video->ends, QStringList{kCall});
    EXPECT_FALSE(video->sentEvents().contains(VideoSignalEvent::ended))
        << "the requester withdraws by renegotiating";
    EXPECT_EQ(awake->calls, (QList<bool>{true, false}));
}

TEST_F(VideoAppTest, AVisiblePictureCountsAsAcceptance)
{
    makeApp();
    inCall();
    request();
    // A picture event marked not visible must not count as an answer. The visible one that follows
    // activates video although no accepted signal came. The 40 s step then outlasts both waits, so
    // a timer that survived the activation would show.
    video->send(VideoRemotePicture{kCall, false});
    EXPECT_EQ(state().phase, VideoPhase::requesting);
    video->send(VideoRemotePicture{kCall, true});
    EXPECT_EQ(state().phase, VideoPhase::active);
    app->clock->advance(40s);
    EXPECT_EQ(state().phase, VideoPhase::active) << "no timer is left";
}

TEST_F(VideoAppTest, APeerRequestIsSeenAcceptedAndLeftWithEnded)
{
    makeApp();
    inCall();
    video->send(VideoOffered{kCall});
    EXPECT_EQ(state().phase, VideoPhase::incoming);
    // The offer alone produces the seen signal, before the user decides anything. The assertion on
    // the complete list also shows that nothing else was sent yet.
    ASSERT_EQ(video->sentEvents(), QList<VideoSignalEvent>{VideoSignalEvent::seen});
    unawaited(controller()->accept(), ignoreTaskError);
    QCoreApplication::processEvents();
    EXPECT_EQ(video->accepts, QStringList{kCall});
    EXPECT_EQ(state().phase, VideoPhase::active);
    EXPECT_EQ(video->sentEvents().last(), VideoSignalEvent::accepted);
    // The side that accepted tells the peer with an ended signal and also ends video in the
    // engine. The requesting side leaves without that signal, so the controller has to remember
    // who asked.
    unawaited(controller()->backToVoice(), ignoreTaskError);
    QCoreApplication::processEvents();
    EXPECT_EQ(video->sentEvents().last(), VideoSignalEvent::ended);
    EXPECT_EQ(video->ends, QStringList{kCall});
    EXPECT_EQ(state().phase, VideoPhase::voice);
}

TEST_F(VideoAppTest, StayWithVoiceDeclinesForTheUser)
{
    makeApp();
    inCall();
    video->send(VideoOffered{kCall});
    controller()->stayWithVoice();
    EXPECT_EQ(state().phase, VideoPhase::voice);
    // The last signal is checked because the offer itself was already answered with seen.
    EXPECT_EQ(video->sent.last().second, declinedFor(VideoDeclineReason::user));
    EXPECT_EQ(video->ends, QStringList{kCall});
}

TEST_F(VideoAppTest, PeerRequestsThatCannotBeTakenAreDeclinedWithTheirReason)
{
    // Outside the company network: declined "outside" with a notice, still voice.
    makeApp();
    // The flag is set before the call starts, so the controller meets the offer already outside
    // the network.
    video->companyNetwork = false;
    inCall();
    video->send(VideoOffered{kCall});
    EXPECT_EQ(video->sent.last().second, declinedFor(VideoDeclineReason::outsideNetwork));
    EXPECT_EQ(state().notice, VideoNotice::askedOutsideNetwork);
    EXPECT_EQ(state().phase, VideoPhase::voice);

    // An external number: declined "user".
    video = std::make_shared<ScriptedVideoEngine>();
    makeApp();
    inCall(QStringLiteral("+48221001001"));
    video->send(VideoOffered{kCall});
    EXPECT_EQ(video->sent.last().second, declinedFor(VideoDeclineReason::user));

    // The camera was refused on this call: declined "camera".
    video = std::make_shared<ScriptedVideoEngine>();
    makeApp();
    // The camera object is shared by the remaining scenarios, so this refusal lasts until the
    // answer is set back to granted below. The refused request never reaches the engine, but its
    // reason stays with the call and decides how the later offer is declined.
    camera->answer = CameraAccess::denied;
    inCall();
    request();
    EXPECT_EQ(state().unavailable, VideoUnavailable::noCamera);
    EXPECT_TRUE(video->requests.isEmpty());
    video->send(VideoOffered{kCall});
    EXPECT_EQ(video->sent.last().second, declinedFor(VideoDeclineReason::camera));

    // While this side is asking: no signal at all.
    video = std::make_shared<ScriptedVideoEngine>();
    camera->answer = CameraAccess::granted;
    makeApp();
    inCall();
    request();
    video->send(VideoOffered{kCall});
    // Both sides asked at once. An empty list means that neither seen nor declined went out, and
    // the own request carries on undisturbed.
    EXPECT_TRUE(video->sent.isEmpty());
    EXPECT_EQ(state().phase, VideoPhase::requesting);
}

TEST_F(VideoAppTest, AnOfferOnAnotherCallIsDeclinedAndChangesNothing)
{
    makeApp();
    inCall();
    const VideoCallState before = state();
    video->send(VideoOffered{QStringLiteral("other")});
    // Exactly one signal means the foreign offer is declined straight away, with no seen before
    // it. It is addressed to the offer's own call id, not to the current call.
    ASSERT_EQ(video->sent.size(), 1);
    EXPECT_EQ(video->sent.first().first, QStringLiteral("other"));
    EXPECT_EQ(video->sent.first().second, declinedFor(VideoDeclineReason::user));
    EXPECT_EQ(state(), before);
}

TEST_F(VideoAppTest, HoldDuringVideoEndsItAndVideoWaitsForTheResume)
{
    makeApp();
    inCall();
    video->send(VideoOffered{kCall});
    unawaited(controller()->accept(), ignoreTaskError);
    QCoreApplication::processEvents();
    ASSERT_EQ(state().phase, VideoPhase::active);
    // This side had accepted the peer's offer, so the hold ends video with an ended signal, as
    // leaving by hand would. While held, the call counts as busy and can't ask for video; the
    // resume lifts that.
    changePhone([](PhoneState &s) { s.isHeld = true; });
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_EQ(video->sentEvents().last(), VideoSignalEvent::ended);
    EXPECT_TRUE(state().busy);
    EXPECT_FALSE(state().canRequest());
    changePhone([](PhoneState &s) { s.isHeld = false; });
    EXPECT_TRUE(state().canRequest());
}

TEST_F(VideoAppTest, CameraAndPictureChangesDuringVideo)
{
    makeApp();
    inCall();
    request();
    signal(VideoSignalEvent::accepted);
    // A picture lost while the remote camera is on counts as a weak link. Once the peer says its
    // camera is off, the mark is cleared, and a further missing picture does not bring it back.
    video->send(VideoRemotePicture{kCall, false});
    EXPECT_TRUE(state().weakLink);
    signal(VideoSignalEvent::camera, std::nullopt, false);
    EXPECT_FALSE(state().remoteCameraOn);
    EXPECT_FALSE(state().weakLink);
    video->send(VideoRemotePicture{kCall, false});
    EXPECT_FALSE(state().weakLink) << "a camera that is off is no weak link";

    // One toggle has two effects beyond the state: the engine is switched, and the peer is told
    // through a camera signal with the flag false.
    controller()->toggleCamera();
    EXPECT_FALSE(state().cameraOn);
    EXPECT_EQ(video->cameraOn, QList<bool>{false});
    EXPECT_EQ(video->sent.last().second, (VideoSignal{VideoSignalEvent::camera, {}, false}));

    // The revision is compared relative to its current value, because earlier steps may have
    // raised it. Two stream changes add two, even though the events are identical, and the
    // withdrawal adds a third. The withdrawal also sets the camera back to on, so the earlier
    // toggle does not carry over.
    const int revision = state().streamsRevision;
    video->send(VideoStreamsChanged{kCall});
    video->send(VideoStreamsChanged{kCall});
    EXPECT_EQ(state().streamsRevision, revision + 2);
    video->send(VideoWithdrawn{kCall});
    EXPECT_EQ(state().phase, VideoPhase::voice);
    EXPECT_EQ(state().streamsRevision, revision + 3);
    EXPECT_TRUE(state().cameraOn);
}

TEST_F(VideoAppTest, TheEndOfTheCallLeavesTheAfterCallState)
{
    makeApp();
    inCall();
    request();
    phoneEngine->sendCallEnded(kCall, CallEndReason::normal);
    // The expected state is a default one with just the engine support set, so the call id, phase
    // and notices must be gone. The call ended during a request, and the 40 s step checks that its
    // timers went with it.
    VideoCallState after;
    after.supported = true;
    EXPECT_EQ(state(), after);
    app->clock->advance(40s);
    EXPECT_EQ(state(), after);
}

TEST_F(VideoAppTest, PhonesTurnTheLoudspeakerOnForVideoOnly)
{
    for (const AppOs platform : {AppOs::android, AppOs::macos}) {
        os = platform;
        makeApp();
        inCall();
        video->send(VideoOffered{kCall});
        unawaited(controller()->accept(), ignoreTaskError);
        QCoreApplication::processEvents();
        // On Android the loudspeaker follows video on and off again. On macOS it must stay off
        // throughout, so the same two checks expect false both times.
        const bool mobile = platform == AppOs::android;
        EXPECT_EQ(phone()->state().isSpeakerOn, mobile);
        signal(VideoSignalEvent::ended);
        EXPECT_EQ(state().phase, VideoPhase::voice);
        EXPECT_FALSE(phone()->state().isSpeakerOn);
    }
}
