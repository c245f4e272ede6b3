/*
 * Two media sessions in one process call each other, with the test itself carrying the
 * descriptions between them in place of signalling. Each side owns an engine and a session, and
 * its handlers record states, candidates and streams that the tests then poll. A round runs in a
 * fixed order: the caller describes an offer, the callee takes it and describes an answer, and the
 * caller takes that. Changes such as hold or stopped video reach the other side's view only
 * through another description, so they are made before the next one is created.
 */
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/webrtc_engine.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace halvestra::webrtc;
using namespace std::chrono_literals;

namespace {

// One end of a call as a call session sees it: only the seam's interface.
struct SeamSide
{
    // Declared before the session because members are destroyed in reverse order: the session
    // holds a raw pointer to this engine and has to go first.
    std::unique_ptr<WebRtcEngine> engine = std::make_unique<WebRtcEngine>();
    std::unique_ptr<talvenet::MediaSession> session;
    std::vector<talvenet::IceConnectionState> ice;
    bool gathered = false;
    int candidates = 0;
    int remoteStreams = 0;

    SeamSide()
    {
        // As the call fixture does: a tone for a microphone, remote audio captured in memory.
        MediaSettings settings;
        settings.testAudioInput = true;
        settings.audioOutput = QStringLiteral("capture");
        engine->setSettings(settings);
        PeerConnectionConfig config;
        config.loopbackOnly = true;
        session = std::make_unique<WebRtcMediaSession>(engine.get(),
                                                       engine->createPeerConnection(config));
        session->addLocalMedia(
            {{QStringLiteral("audio"), QVariantMap{{"echoCancellation", false},
                                                   {"noiseSuppression", false},
                                                   {"autoGainControl", false}}}});
        // The handlers capture this, so a side must stay where it was built; moving it would leave
        // them writing to the old object. They are set before the first local description, which
        // is what starts gathering, so no event is missed.
        session->setHandlers({
            .iceConnectionStateChanged =
                [this](talvenet::IceConnectionState s) { ice.push_back(s); },
            .iceGatheringStateChanged =
                [this](talvenet::IceGatheringState s) {
                    // Latched: once complete has been seen, a later gathering state gives true ||
                    // false and the flag stays true.
                    gathered = gathered || s == talvenet::IceGatheringState::complete;
                },
            .iceCandidate = [this](const std::string &) { ++candidates; },
            .remoteStream = [this](std::shared_ptr<talvenet::MediaStream>) { ++remoteStreams; },
        });
    }

    // Makes a description and waits for gathering the way a call session does: once gathering
    // has completed, later descriptions are ready at once.
    talvenet::SessionDescription describe(talvenet::SdpType type)
    {
        // An answer can only be created after the other side's offer has been set as the remote
        // description.
        auto made = runSync(type == talvenet::SdpType::offer ? session->createOffer({})
                                                             : session->createAnswer({}));
        runSync(session->setLocalDescription(made));
        // On a second call the latched flag ends this wait at once, so the next line asks the
        // session for its present state.
        EXPECT_TRUE(waitUntil([&] { return gathered; }, 5s));
        EXPECT_EQ(session->iceGatheringState(), talvenet::IceGatheringState::complete);
        // Read back from the session because the description made above predates gathering and
        // lacks the candidates. If there is none, an empty description comes back and the caller's
        // checks on its text fail.
        const std::optional<talvenet::SessionDescription> local = session->localDescription();
        return local.value_or(talvenet::SessionDescription{});
    }

    bool connected() const
    {
        // Looks through the whole history, not just the latest state, so a poll cannot miss a
        // short connected phase. It also means the result stays true after a later disconnect.
        for (talvenet::IceConnectionState s : ice) {
            if (s == talvenet::IceConnectionState::connected ||
                s == talvenet::IceConnectionState::completed)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(WebRtcMediaSession, CarriesACallThroughTheSeam)
{
    SeamSide caller;
    SeamSide callee;
    const talvenet::SessionDescription offer = caller.describe(talvenet::SdpType::offer);
    // Candidates from the callback are only counted; the callee learns them from the offer's text
    // alone.
    EXPECT_GT(caller.candidates, 0);
    // SIP peers do not trickle: the description holds its candidates and ends them.
    EXPECT_NE(offer.sdp.find("a=candidate:"), std::string::npos);
    EXPECT_NE(offer.sdp.find("a=end-of-candidates"), std::string::npos);
    runSync(callee.session->setRemoteDescription(offer));
    const talvenet::SessionDescription answer = callee.describe(talvenet::SdpType::answer);
    EXPECT_EQ(answer.type, talvenet::SdpType::answer);
    runSync(caller.session->setRemoteDescription(answer));

    // Fatal, since the stream and DTMF checks below mean nothing without a connection.
    ASSERT_TRUE(waitUntil([&] { return caller.connected() && callee.connected(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return caller.remoteStreams > 0 && callee.remoteStreams > 0; }));
    ASSERT_NE(caller.session->dtmfSender(), nullptr);
    EXPECT_TRUE(caller.session->dtmfSender()->canInsertDtmf());
    EXPECT_TRUE(caller.session->dtmfSender()->insertDtmf("1#", 100, 70));
    // x is not a DTMF tone, so the call must refuse it and not send part of anything.
    EXPECT_FALSE(caller.session->dtmfSender()->insertDtmf("x", 100, 70));

    // Hold: the next offer sends only; resume: both ways again.
    caller.session->setDirection(talvenet::MediaDirection::sendonly);
    const talvenet::SessionDescription hold = caller.describe(talvenet::SdpType::offer);
    EXPECT_NE(hold.sdp.find("a=sendonly"), std::string::npos);
    runSync(callee.session->setRemoteDescription(hold));
    const talvenet::SessionDescription held = callee.describe(talvenet::SdpType::answer);
    // The callee never sets a direction itself: recvonly comes from answering a sendonly offer.
    EXPECT_NE(held.sdp.find("a=recvonly"), std::string::npos);
    runSync(caller.session->setRemoteDescription(held));

    caller.session->close();
    EXPECT_EQ(caller.session->iceConnectionState(), talvenet::IceConnectionState::closed);
}

// The phone's video goes through the video side of the seam only: the caller adds its camera,
// the callee sends its own on the video the offer brought, and each takes the other's video.
TEST(WebRtcMediaSession, VideoSideAddsTheCameraAndTakesTheRemoteVideo)
{
    SeamSide caller;
    SeamSide callee;
    for (SeamSide *side : {&caller, &callee}) {
        // Starts from the engine's current settings so that the tone and captured output chosen in
        // the constructor are kept.
        MediaSettings settings = side->engine->settings();
        settings.testVideoInput = true;
        side->engine->setSettings(settings);
    }
    VideoMediaSession *callerVideo = VideoMediaSession::of(caller.session.get());
    VideoMediaSession *calleeVideo = VideoMediaSession::of(callee.session.get());
    ASSERT_TRUE(callerVideo && calleeVideo);
    EXPECT_EQ(VideoMediaSession::of(nullptr), nullptr);
    std::vector<MediaStreamTrackPtr> callerGot, calleeGot;
    QObject context;
    // Each side writes to its own list, and both handlers are in place before any description is
    // exchanged. Audio tracks arrive here as well, hence the check on the kind.
    for (auto [video, got] :
         {std::pair{callerVideo, &callerGot}, std::pair{calleeVideo, &calleeGot}})
        video->onRemoteTrack(&context, [got](const MediaStreamTrackPtr &track, const auto &) {
            if (track->kind() == MediaKind::video)
                got->push_back(track);
        });

    // The camera goes in before the offer is made, or the offer would have no video section for
    // the callee to use.
    callerVideo->addCamera(caller.engine->getUserMedia({{QStringLiteral("video"), true}}));
    const talvenet::SessionDescription offer = caller.describe(talvenet::SdpType::offer);
    EXPECT_NE(offer.sdp.find("m=video"), std::string::npos);
    runSync(callee.session->setRemoteDescription(offer));
    EXPECT_TRUE(calleeVideo->remoteSdp().value_or(QString()).contains(QStringLiteral("m=video")));
    ASSERT_TRUE(calleeVideo->hasOfferedVideo());
    const MediaStreamPtr camera = callee.engine->getUserMedia({{QStringLiteral("video"), true}});
    // Has to fall between taking the offer and making the answer: before it there is no offered
    // video, and after it the answer would not describe the callee's camera.
    ASSERT_TRUE(calleeVideo->sendOnOfferedVideo(camera->videoTracks().front()));
    runSync(caller.session->setRemoteDescription(callee.describe(talvenet::SdpType::answer)));

    ASSERT_TRUE(waitUntil([&] { return !callerGot.empty() && !calleeGot.empty(); }, 10s));
    // A track can arrive without any media, so this polls until the caller has decoded at least 6
    // frames. Entries without framesDecoded, such as audio, read as 0 and are passed over.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const RtcStats &entry : runSync(callerVideo->stats()))
                if (entry.type == QLatin1String("inbound-rtp") &&
                    entry.values.value(QStringLiteral("framesDecoded")).toULongLong() > 5)
                    return true;
            return false;
        },
        10s));

    // Stopped video leaves with port 0.
    callerVideo->stopVideo();
    // A media section cannot be dropped from later offers, so the withdrawn video is still listed,
    // marked by its port.
    const talvenet::SessionDescription withdrawn = caller.describe(talvenet::SdpType::offer);
    EXPECT_NE(withdrawn.sdp.find("m=video 0 "), std::string::npos) << withdrawn.sdp;
}
