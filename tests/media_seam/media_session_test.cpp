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
        session->setHandlers({
            .iceConnectionStateChanged =
                [this](talvenet::IceConnectionState s) { ice.push_back(s); },
            .iceGatheringStateChanged =
                [this](talvenet::IceGatheringState s) {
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
        auto made = runSync(type == talvenet::SdpType::offer ? session->createOffer({})
                                                             : session->createAnswer({}));
        runSync(session->setLocalDescription(made));
        EXPECT_TRUE(waitUntil([&] { return gathered; }, 5s));
        EXPECT_EQ(session->iceGatheringState(), talvenet::IceGatheringState::complete);
        const std::optional<talvenet::SessionDescription> local = session->localDescription();
        return local.value_or(talvenet::SessionDescription{});
    }

    bool connected() const
    {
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
    EXPECT_GT(caller.candidates, 0);
    // SIP peers do not trickle: the description holds its candidates and ends them.
    EXPECT_NE(offer.sdp.find("a=candidate:"), std::string::npos);
    EXPECT_NE(offer.sdp.find("a=end-of-candidates"), std::string::npos);
    runSync(callee.session->setRemoteDescription(offer));
    const talvenet::SessionDescription answer = callee.describe(talvenet::SdpType::answer);
    EXPECT_EQ(answer.type, talvenet::SdpType::answer);
    runSync(caller.session->setRemoteDescription(answer));

    ASSERT_TRUE(waitUntil([&] { return caller.connected() && callee.connected(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return caller.remoteStreams > 0 && callee.remoteStreams > 0; }));
    ASSERT_NE(caller.session->dtmfSender(), nullptr);
    EXPECT_TRUE(caller.session->dtmfSender()->canInsertDtmf());
    EXPECT_TRUE(caller.session->dtmfSender()->insertDtmf("1#", 100, 70));
    EXPECT_FALSE(caller.session->dtmfSender()->insertDtmf("x", 100, 70));

    // Hold: the next offer sends only; resume: both ways again.
    caller.session->setDirection(talvenet::MediaDirection::sendonly);
    const talvenet::SessionDescription hold = caller.describe(talvenet::SdpType::offer);
    EXPECT_NE(hold.sdp.find("a=sendonly"), std::string::npos);
    runSync(callee.session->setRemoteDescription(hold));
    const talvenet::SessionDescription held = callee.describe(talvenet::SdpType::answer);
    EXPECT_NE(held.sdp.find("a=recvonly"), std::string::npos);
    runSync(caller.session->setRemoteDescription(held));

    caller.session->close();
    EXPECT_EQ(caller.session->iceConnectionState(), talvenet::IceConnectionState::closed);
}
