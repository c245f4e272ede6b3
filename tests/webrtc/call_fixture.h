/*
 * Sets up both ends of a real call inside one process and measures the audio that comes out. A
 * side is built, given its microphone and then passed to negotiate(), which carries the
 * descriptions across; from then on decoded samples, tracks and telephone events pile up in the
 * side's public vectors. The two measuring functions read those samples, one for the strength of a
 * single tone and one for loudness over a span of time.
 */
#pragma once

#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/webrtc_engine.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <cmath>
#include <memory>
#include <vector>

namespace webrtc_test {

using namespace halvestra::webrtc;

// One end of a call: an engine with a test tone as microphone and remote audio captured for
// inspection, and its peer connection restricted to 127.0.0.1.
struct CallSide
{
    // Declared before the connection it creates, so it is destroyed after it.
    std::unique_ptr<WebRtcEngine> engine;
    std::unique_ptr<PeerConnection> pc;
    MediaStreamPtr local;
    std::vector<TrackEvent> tracks;
    std::vector<qint16> received; // decoded remote audio, 48 kHz mono
    QElapsedTimer clock;
    // Stays -1 until the first samples arrive, so a test can tell "no audio" from "at once".
    qint64 firstAudioMs = -1;                // since `clock` started
    std::vector<std::pair<int, int>> events; // received telephone events

    // The handlers below capture `this`, so a side must stay at the address where it was built.
    explicit CallSide(double toneHz, const QString &audioCodec = QStringLiteral("opus"))
    {
        engine = std::make_unique<WebRtcEngine>();
        MediaSettings settings;
        settings.testAudioInput = true;
        settings.testVideoInput = true;
        settings.testToneHz = toneHz;
        settings.audioOutput = QStringLiteral("capture");
        settings.audioCodec = audioCodec;
        engine->setSettings(settings);
        PeerConnectionConfig config;
        config.loopbackOnly = true;
        pc = engine->createPeerConnection(config);
        clock.start();
        // The connection is also the context object, so these handlers are disconnected when it is
        // destroyed.
        QObject::connect(pc.get(), &PeerConnection::track, pc.get(), [this](const TrackEvent &e) {
            tracks.push_back(e);
            if (e.track->kind() != MediaKind::audio)
                return;
            QObject::connect(e.track.get(), &MediaStreamTrack::audioSamples, pc.get(),
                             [this](const QByteArray &pcm, int) {
                                 if (firstAudioMs < 0)
                                     firstAudioMs = clock.elapsed();
                                 // Two bytes make one sample: a block of 960 bytes adds 480
                                 // samples, or 10 ms.
                                 const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
                                 received.insert(received.end(), s, s + pcm.size() / 2);
                             });
        });
        QObject::connect(pc.get(), &PeerConnection::telephoneEventReceived, pc.get(),
                         [this](int event, int ms) { events.emplace_back(event, ms); });
    }

    // Call before negotiate(), so that the first offer or answer already has audio to send. The
    // stream stays in `local` for tests that mute its track.
    void addMicrophone()
    {
        local = engine->getUserMedia({{QStringLiteral("audio"), true}});
        pc->addTrack(local->audioTracks().front());
    }

    // Gives the first transceiver of the kind, or null when there is none.
    RtpTransceiver *transceiverOf(MediaKind kind) const
    {
        for (RtpTransceiver *t : pc->transceivers()) {
            if (t->kind() == kind)
                return t;
        }
        return nullptr;
    }
};

// Offer and answer the way a SIP call does it: full descriptions after gathering, finalised.
struct Negotiation
{
    QString offer;
    QString answer;
};

inline Negotiation negotiate(CallSide &offerer, CallSide &answerer)
{
    // The local description is set before the wait because setting it starts the gathering. The
    // peer gets the finalised text, not the description as created.
    Negotiation n;
    auto offer = runSync(offerer.pc->createOffer());
    runSync(offerer.pc->setLocalDescription(offer));
    runSync(offerer.pc->waitForGathering());
    n.offer = finalizeSdpForSip(offerer.pc->localDescription()->sdp);
    runSync(answerer.pc->setRemoteDescription({SdpType::offer, n.offer}));
    auto answer = runSync(answerer.pc->createAnswer());
    runSync(answerer.pc->setLocalDescription(answer));
    runSync(answerer.pc->waitForGathering());
    n.answer = finalizeSdpForSip(answerer.pc->localDescription()->sdp);
    runSync(offerer.pc->setRemoteDescription({SdpType::answer, n.answer}));
    return n;
}

// Power of `hz` in the samples (Goertzel), per sample.
inline double tonePower(const std::vector<qint16> &samples, size_t from, double hz)
{
    // Phase step per sample at 48 kHz: for 440 Hz about 0.0576 radians.
    const double w = 2.0 * M_PI * hz / 48000.0;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    size_t n = 0;
    for (size_t i = from; i < samples.size(); ++i, ++n) {
        const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    if (n == 0)
        return 0;
    // Dividing by n squared makes the result independent of the length: a matching sine of
    // amplitude 0.3 gives about 0.3 * 0.3 / 4 = 0.0225.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / double(n * n);
}

// Mean square of what arrived during `ms` of wall time: missing media counts as silence.
inline double energyOver(CallSide &side, int ms)
{
    // An index and not an iterator, since the vector grows and may reallocate during the wait.
    const size_t start = side.received.size();
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, std::chrono::milliseconds(ms + 1000));
    double sum = 0;
    for (size_t i = start; i < side.received.size(); ++i) {
        const double v = side.received[i] / 32768.0;
        sum += v * v;
    }
    // Divides by the samples that were due, 48 per millisecond, not by those received: if half of
    // a 600 ms window arrives, 14400 of 28800 samples, the result is halved.
    return sum / (48.0 * ms);
}

} // namespace webrtc_test
