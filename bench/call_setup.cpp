// Call set-up on loopback, in milliseconds to the first decoded audio on the answering side:
//   sip:   alice's call() to bob, two user agents of the SIP stack registered at a Kamailio over
//          WSS, bob answering as soon as it rings;
//   media: two peer connections of the media layer alone, each description handed over once
//          after gathering, as a SIP call does.
// The first SIP call is the first call of the process and is reported on its own; then one
// warm-up of the media layer alone and N measured calls of each; prints every run and the
// medians. As the phone does when it goes online, the media layer prepares for calls while the
// user agents register; --unprepared leaves that to the first call.
//   call_setup [runs] [--unprepared]
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/webrtc_engine.h"
#include "support/kamailio/kamailio_fixture.h"
#include "support/run_sync.h"
#include "support/stack_phone/stack_phone.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace std::chrono_literals;
using namespace halvestra::webrtc;
using talvenet::testing::KamailioFixture;
using talvenet::testing::StackPhone;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// One SIP call: call() to bob's first decoded audio, then alice hangs up.
double sipCall(StackPhone &alice, StackPhone &bob)
{
    bob.received.clear();
    bob.firstAudioMs = -1;
    alice.events.clear();
    bob.events.clear();
    talvenet::RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    bob.clock.restart();
    alice.ua->call("bob", options);
    if (!waitUntil([&] { return bob.firstAudioMs >= 0; }, 15s))
        return -1;
    const double ms = double(bob.firstAudioMs);
    alice.session->terminate();
    waitUntil([&] { return alice.has("ended") && bob.has("ended"); }, 15s);
    return ms;
}

// One call of the media layer alone, negotiated as a SIP call does it.
double mediaCall(WebRtcEngine &engine)
{
    PeerConnectionConfig config;
    config.loopbackOnly = true;
    auto offerer = engine.createPeerConnection(config);
    auto answerer = engine.createPeerConnection(config);
    QElapsedTimer clock;
    qint64 firstAudio = -1;
    QObject::connect(answerer.get(), &PeerConnection::track, answerer.get(),
                     [&](const TrackEvent &event) {
                         QObject::connect(event.track.get(), &MediaStreamTrack::audioSamples,
                                          answerer.get(), [&](const QByteArray &, int) {
                                              if (firstAudio < 0)
                                                  firstAudio = clock.elapsed();
                                          });
                     });
    clock.start();
    const MediaStreamPtr microphoneA =
        engine.getUserMedia({{QStringLiteral("audio"), true}}, offerer->echoProbeName());
    offerer->addTrack(microphoneA->audioTracks().front());
    const SessionDescription offer = runSync(offerer->createOffer());
    runSync(offerer->setLocalDescription(offer));
    runSync(offerer->waitForGathering());
    runSync(answerer->setRemoteDescription(
        {SdpType::offer, finalizeSdpForSip(offerer->localDescription()->sdp)}));
    const MediaStreamPtr microphoneB =
        engine.getUserMedia({{QStringLiteral("audio"), true}}, answerer->echoProbeName());
    answerer->addTrack(microphoneB->audioTracks().front());
    const SessionDescription answer = runSync(answerer->createAnswer());
    runSync(answerer->setLocalDescription(answer));
    runSync(answerer->waitForGathering());
    runSync(offerer->setRemoteDescription(
        {SdpType::answer, finalizeSdpForSip(answerer->localDescription()->sdp)}));
    waitUntil([&] { return firstAudio >= 0; }, 15s);
    microphoneA->stop();
    microphoneB->stop();
    return double(firstAudio);
}

void report(const char *name, const std::vector<double> &runs)
{
    std::printf("%s:", name);
    for (double ms : runs)
        std::printf(" %.0f", ms);
    std::printf("  median=%.0f ms\n", median(runs));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const bool prepare = !(argc > 2 && std::strcmp(argv[2], "--unprepared") == 0);
    if (!KamailioFixture::available()) {
        std::fprintf(stderr, "kamailio or openssl is not installed\n");
        return 1;
    }
    KamailioFixture kamailio;
    if (!kamailio.start()) {
        std::fprintf(stderr, "kamailio did not start:\n%s\n", kamailio.log().constData());
        return 1;
    }
    StackPhone alice(kamailio, "alice", 440);
    StackPhone bob(kamailio, "bob", 880);
    bob.autoAnswer = true;
    QElapsedTimer online;
    online.start();
    const QFuture<void> prepared = prepare ? WebRtcEngine::prepareForCalls() : QFuture<void>();
    alice.ua->start();
    bob.ua->start();
    if (!waitUntil([&] { return alice.has("registered") && bob.has("registered"); }, 15s)) {
        std::fprintf(stderr, "the user agents did not register\n");
        return 1;
    }
    const qint64 registeredMs = online.elapsed();
    if (prepare) {
        // A user dials seconds after the phone is online; the bench waits only as long.
        waitUntil([&] { return prepared.isFinished(); }, 15s);
        std::printf("online: registered after %lld ms, calls prepared after %lld ms\n",
                    registeredMs, online.elapsed());
    }

    WebRtcEngine engine;
    MediaSettings settings;
    settings.testAudioInput = true;
    settings.audioOutput = QStringLiteral("capture");
    engine.setSettings(settings);

    const double first = sipCall(alice, bob);
    mediaCall(engine);
    std::vector<double> sip;
    std::vector<double> media;
    for (int i = 0; i < runs; ++i) {
        sip.push_back(sipCall(alice, bob));
        media.push_back(mediaCall(engine));
    }
    report("sip", sip);
    report("media", media);
    std::printf("sip/media=%.2f\n", median(sip) / median(media));
    // What the SIP exchange adds to the media layer's own set-up, as a share of the whole.
    std::printf("signalling=%.0f ms (%.0f %% of sip)\n", median(sip) - median(media),
                100 * (median(sip) - median(media)) / median(sip));
    std::printf("first sip call=%.0f ms first/later=%.2f\n", first, first / median(sip));
    return 0;
}
