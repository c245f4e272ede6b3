/*
 * Runs calls between two connections in one process over loopback and checks both the session
 * descriptions exchanged and the media decoded at the far end. Most call tests build two sides
 * with different tones, negotiate, wait until enough samples have arrived and then measure, so
 * that a connection which merely reports success does not pass. Other tests use a bare engine for
 * gathering limits, pending waits, device selection and missing elements. The last test also
 * counts the warnings logged while both ends offer video at the same time.
 */
#include "call_fixture.h"

#include "platform/webrtc/dtmf_sender.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/video_renderer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>

#include <sys/resource.h>

using namespace webrtc_test;
using namespace std::chrono_literals;

namespace {

// Adds up all inbound streams of one kind. A value that is absent converts to 0, so a misspelt
// name makes the "greater than" checks fail instead of passing unnoticed.
quint64 inboundValue(const RtcStatsReport &report, const QString &kind, const QString &name)
{
    quint64 total = 0;
    for (const RtcStats &s : report) {
        if (s.type == QLatin1String("inbound-rtp") &&
            s.values.value(QStringLiteral("kind")).toString() == kind)
            total += s.values.value(name).toULongLong();
    }
    return total;
}

// Asks for the stats; `answered` counts the wait's end, which outlives the connection.
QCoro::Task<void> countStatsReply(PeerConnection &pc, int &answered)
{
    // The task starts running when called, so the request is out before this function first
    // suspends. After that `pc` is not touched again and may be destroyed, but `answered` has to
    // outlive the wait.
    auto stats = pc.getStats();
    co_await std::move(stats);
    ++answered;
}

} // namespace

TEST(WebRtcCall, EachSideDecodesTheOtherSidesTone)
{
    // The tones differ so that a side hearing its own microphone can be told from one hearing its
    // peer.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    QElapsedTimer sinceOffer;
    sinceOffer.start();
    // Restarted here so that firstAudioMs counts from the offer and not from the building of the
    // sides.
    a.clock.start();
    b.clock.start();
    const Negotiation n = negotiate(a, b);
    const qint64 negotiated = sinceOffer.elapsed();

    // The description must be complete in itself: a usable address, the end of the candidates
    // marked, and no promise that more will follow.
    EXPECT_TRUE(n.offer.contains(QStringLiteral("c=IN IP4 127.0.0.1")));
    EXPECT_FALSE(n.offer.contains(QStringLiteral("trickle")));
    EXPECT_TRUE(n.offer.contains(QStringLiteral("a=end-of-candidates")));
    EXPECT_TRUE(n.offer.contains(QStringLiteral("telephone-event/48000")));
    EXPECT_TRUE(n.answer.contains(QStringLiteral("telephone-event/48000")));

    // 48000 samples are one second of audio, twice what the tone checks below look back over.
    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 48000 && b.received.size() > 48000; },
                          std::chrono::seconds(10)))
        << "A got " << a.received.size() << " samples, B got " << b.received.size();
    std::printf("[ figures ] negotiation %lld ms, first audio at A %lld ms, at B %lld ms after "
                "the offer was asked for\n",
                qint64(negotiated), qint64(a.firstAudioMs), qint64(b.firstAudioMs));

    // Processor time of the whole process (both ends of the call) over two seconds of media.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    // Used as a two-second wait that keeps media flowing; the energy it returns is not needed.
    energyOver(a, 2000);
    getrusage(RUSAGE_SELF, &after);
    // User and system time together, in microseconds.
    auto micros = [](const rusage &r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000LL + r.ru_utime.tv_usec +
               r.ru_stime.tv_usec;
    };
    // Microseconds of processor time over wall time in milliseconds * 1000: 100000 us spent during
    // 2000 ms gives 5 %.
    std::printf("[ figures ] both ends of an audio call: %.1f %% of one core\n",
                100.0 * double(micros(after) - micros(before)) / (1000.0 * double(wall.elapsed())));

    // Look at the last half second: the tone of the other side, not our own, and not noise.
    const size_t fromA = a.received.size() - 24000;
    const size_t fromB = b.received.size() - 24000;
    // The ratio shows which tone is heard. It could also hold between two tiny values, so the
    // checks after it demand a minimum power as well.
    EXPECT_GT(tonePower(a.received, fromA, 880), 50 * tonePower(a.received, fromA, 440));
    EXPECT_GT(tonePower(b.received, fromB, 440), 50 * tonePower(b.received, fromB, 880));
    EXPECT_GT(tonePower(a.received, fromA, 880), 1e-4);
    EXPECT_GT(tonePower(b.received, fromB, 440), 1e-4);

    // ICE may already have moved on from connected to completed, and both mean a working path.
    EXPECT_EQ(a.pc->iceConnectionState() == IceConnectionState::connected ||
                  a.pc->iceConnectionState() == IceConnectionState::completed,
              true);
    EXPECT_EQ(a.pc->signalingState(), SignalingState::stable);
    ASSERT_NE(a.transceiverOf(MediaKind::audio), nullptr);
    EXPECT_EQ(a.transceiverOf(MediaKind::audio)->currentDirection(),
              TransceiverDirection::sendrecv);
    EXPECT_FALSE(a.transceiverOf(MediaKind::audio)->mid().isEmpty());

    // Taken at B, so the counters describe what A sent.
    const RtcStatsReport stats = runSync(b.pc->getStats());
    EXPECT_GT(inboundValue(stats, QStringLiteral("audio"), QStringLiteral("packetsReceived")), 20u);
    EXPECT_GT(inboundValue(stats, QStringLiteral("audio"), QStringLiteral("bytesReceived")), 500u);
}

TEST(WebRtcCall, DirectionsHoldAndResumeTheMedia)
{
    // One call is taken through a chain of directions, each set at A and confirmed by a new offer
    // and answer.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);
    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 9600 && b.received.size() > 9600; },
                          std::chrono::seconds(10)));

    struct Case
    {
        TransceiverDirection set; // on A
        const char *offered;      // in A's offer
        const char *answered;     // in B's answer
        bool aHears;
        bool bHears;
    };
    // The order matters, since a row starts from the state the one before it left. The two
    // sendrecv rows follow a hold and a one-way row, and so prove that media comes back.
    const Case cases[] = {
        {TransceiverDirection::sendonly, "a=sendonly", "a=recvonly", false, true},
        {TransceiverDirection::sendrecv, "a=sendrecv", "a=sendrecv", true, true},
        {TransceiverDirection::inactive, "a=inactive", "a=inactive", false, false},
        {TransceiverDirection::recvonly, "a=recvonly", "a=sendonly", true, false},
        {TransceiverDirection::sendrecv, "a=sendrecv", "a=sendrecv", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toWire(c.set).toStdString());
        // Setting the direction changes only what A will offer; media follows once the negotiation
        // below is done.
        a.transceiverOf(MediaKind::audio)->setDirection(c.set);
        const Negotiation n = negotiate(a, b);
        // Takes the text from the first audio line onwards, so a direction attribute in the
        // session part above it cannot satisfy the check.
        const QString audioOffer = n.offer.section(QStringLiteral("m=audio"), 1);
        const QString audioAnswer = n.answer.section(QStringLiteral("m=audio"), 1);
        EXPECT_TRUE(audioOffer.contains(QString::fromLatin1(c.offered))) << n.offer.toStdString();
        EXPECT_TRUE(audioAnswer.contains(QString::fromLatin1(c.answered)))
            << n.answer.toStdString();
        // Let what was in flight drain, then measure.
        energyOver(a, 300);
        // The limit of 0.005 used below is about a ninth of the tone's energy, so a short gap in
        // the window does not turn a heard side into a silent one.
        const double atA = energyOver(a, 600);
        const double atB = energyOver(b, 600);
        // The test tones have a mean square of about 0.045; silence is below 1e-4.
        EXPECT_EQ(atA > 0.005, c.aHears) << "energy at A " << atA;
        EXPECT_EQ(atB > 0.005, c.bHears) << "energy at B " << atB;
    }
}

TEST(WebRtcCall, DisabledTrackSendsSilence)
{
    // Muting works on the running track, without a new negotiation.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);
    ASSERT_TRUE(waitUntil([&] { return b.received.size() > 9600; }, std::chrono::seconds(10)));
    a.local->audioTracks().front()->setEnabled(false);
    energyOver(b, 300);
    // energyOver() is near zero both for silence and for no media at all. The sample count tells
    // the two apart.
    const size_t before = b.received.size();
    EXPECT_LT(energyOver(b, 500), 1e-4);
    EXPECT_GT(b.received.size(), before) << "a muted track still sends (silence)";
    a.local->audioTracks().front()->setEnabled(true);
    // The first 300 ms may still hold audio from before the switch, so they are left out of the
    // measurement.
    energyOver(b, 300);
    EXPECT_GT(energyOver(b, 500), 0.005);
}

TEST(WebRtcCall, DtmfArrivesAsTelephoneEventsOnTheNegotiatedPayloadType)
{
    // Audio has to flow first: the events travel in the audio stream and use the payload type
    // agreed for it.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);
    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 4800 && b.received.size() > 4800; },
                          std::chrono::seconds(10)));

    // Pointers to the sides let one loop cover both directions of the same call.
    struct Case
    {
        CallSide *from;
        CallSide *to;
        QString tones;
        int duration;
        std::vector<int> events;
    };
    // Digits map to their own value, * to 10, # to 11 and A-D to 12-15. The lower-case "d" is
    // taken as D and arrives as 15.
    const Case cases[] = {
        {&a, &b, QStringLiteral("15#"), 160, {1, 5, 11}},
        {&b, &a, QStringLiteral("9*d"), 100, {9, 10, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tones.toStdString());
        DtmfSender *dtmf = c.from->transceiverOf(MediaKind::audio)->sender()->dtmf();
        ASSERT_NE(dtmf, nullptr);
        ASSERT_TRUE(dtmf->canInsertDtmf());
        // Drops events left from an earlier round, so the counts below belong to this row alone.
        c.to->events.clear();
        ASSERT_TRUE(dtmf->insertDtmf(c.tones, c.duration, 80));
        // Three tones of 160 ms with gaps of 80 ms take about 0.7 s, well inside the limit.
        ASSERT_TRUE(waitUntil([&] { return c.to->events.size() >= c.events.size(); },
                              std::chrono::seconds(5)));
        // A moment more shows that no event is reported twice.
        energyOver(*c.to, 200);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // same i.
        ASSERT_EQ(c.to->events.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(c.to->events[i].first, c.events[i]);
            // The length may differ by 40 ms either way: for 160 ms anything from 120 to 200
            // passes.
            EXPECT_NEAR(c.to->events[i].second, c.duration, 40);
        }
    }
    // Tones other than 0-9, A-D, * and # are refused whole.
    EXPECT_FALSE(
        a.transceiverOf(MediaKind::audio)->sender()->dtmf()->insertDtmf(QStringLiteral("12x")));
}

TEST(WebRtcCall, VideoAddedByRenegotiationIsDecodedBothWays)
{
    // Video is added, accepted, ended and added again in one call, and later steps rely on the
    // transceivers and streams that earlier ones made.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);

    // A asks for video: its camera on a new transceiver, and a re-offer.
    MediaStreamPtr camA = a.engine->getUserMedia({{QStringLiteral("video"), true}});
    // This only prepares the transceiver; B learns of it from the offer that follows.
    a.pc->addTrack(camA->videoTracks().front());
    Negotiation n = negotiate(a, b);
    EXPECT_TRUE(n.offer.contains(QStringLiteral("m=video")));
    EXPECT_TRUE(n.offer.contains(QStringLiteral("VP8/90000")));
    // B made a transceiver for it that only receives until B adds its camera.
    RtpTransceiver *videoB = b.transceiverOf(MediaKind::video);
    // The pointer is used again when B accepts, so the transceiver has to survive the negotiations
    // in between.
    ASSERT_NE(videoB, nullptr);
    EXPECT_EQ(videoB->currentDirection(), TransceiverDirection::recvonly);
    EXPECT_TRUE(
        n.answer.section(QStringLiteral("m=video"), 1).contains(QStringLiteral("a=recvonly")));

    // The renderer can be attached only once B has announced the track.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto &e : b.tracks) {
                if (e.track->kind() == MediaKind::video)
                    return true;
            }
            return false;
        },
        std::chrono::seconds(5)));
    VideoRenderer rendererB;
    for (const auto &e : b.tracks) {
        if (e.track->kind() == MediaKind::video)
            rendererB.setSource(e.track);
    }
    // More than ten frames show a running picture, not just a first one that got through.
    ASSERT_TRUE(
        waitUntil([&] { return rendererB.framesRendered() > 10; }, std::chrono::seconds(10)));
    EXPECT_EQ(rendererB.currentFrame().size(), QSize(640, 480));
    const RtcStatsReport statsB = runSync(b.pc->getStats());
    EXPECT_GT(inboundValue(statsB, QStringLiteral("video"), QStringLiteral("framesDecoded")), 10u);
    EXPECT_GT(inboundValue(statsB, QStringLiteral("video"), QStringLiteral("packetsReceived")),
              10u);
    // The audio stream keeps its kind once video has joined the call.
    EXPECT_GT(inboundValue(statsB, QStringLiteral("audio"), QStringLiteral("packetsReceived")),
              10u);

    // B accepts: its camera replaces the empty sender, the direction opens, B re-offers.
    MediaStreamPtr camB = b.engine->getUserMedia({{QStringLiteral("video"), true}});
    // Reuses the transceiver made for A's offer, so both cameras share one m-line. Without the
    // change of direction after it, B would go on only receiving.
    videoB->sender()->replaceTrack(camB->videoTracks().front());
    videoB->setDirection(TransceiverDirection::sendrecv);
    n = negotiate(b, a);
    EXPECT_TRUE(
        n.offer.section(QStringLiteral("m=video"), 1).contains(QStringLiteral("a=sendrecv")));
    EXPECT_TRUE(
        n.answer.section(QStringLiteral("m=video"), 1).contains(QStringLiteral("a=sendrecv")));
    // A has no renderer: the count is read from the track itself, so decoding must run without
    // anyone showing the picture.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto &e : a.tracks) {
                if (e.track->kind() == MediaKind::video && e.track->framesDecoded() > 10)
                    return true;
            }
            return false;
        },
        std::chrono::seconds(10)));
    // Audio went on through all of it.
    const size_t before = a.received.size();
    EXPECT_GT(energyOver(a, 300), 0.005);
    EXPECT_GT(a.received.size(), before);

    // A ends its video: the transceiver stops, the m-line goes out with port 0.
    a.transceiverOf(MediaKind::video)->stop();
    n = negotiate(a, b);
    // The space after the zero makes sure that the port is 0 as a whole.
    EXPECT_TRUE(n.offer.contains(QStringLiteral("m=video 0 "))) << n.offer.toStdString();
    EXPECT_TRUE(n.answer.contains(QStringLiteral("m=video 0 "))) << n.answer.toStdString();
    EXPECT_EQ(b.transceiverOf(MediaKind::video)->currentDirection(),
              TransceiverDirection::inactive);

    // The track of the refused m-line leaves the stream it came in, on both ends.
    const auto lastVideo = [](const CallSide &side) {
        // Returns a pointer into `tracks`, which a later track event can invalidate by growing the
        // vector. Callers therefore ask again after a wait and do not keep the pointer.
        const TrackEvent *last = nullptr;
        for (const auto &e : side.tracks) {
            if (e.track->kind() == MediaKind::video && !e.streams.empty())
                last = &e;
        }
        return last;
    };
    ASSERT_NE(lastVideo(b), nullptr);
    // Held by its own handle, so the stream can still be compared after further events.
    const MediaStreamPtr firstStreamAtB = lastVideo(b)->streams.front();
    EXPECT_TRUE(firstStreamAtB->videoTracks().empty());
    ASSERT_NE(lastVideo(a), nullptr);
    EXPECT_TRUE(lastVideo(a)->streams.front()->videoTracks().empty());

    // A's video again, in the same stream: B's stream shows the new track and it decodes.
    MediaStreamPtr camA2 = a.engine->getUserMedia({{QStringLiteral("video"), true}});
    a.pc->addTrack(camA2->videoTracks().front());
    n = negotiate(a, b);
    ASSERT_TRUE(waitUntil(
        [&] {
            const TrackEvent *e = lastVideo(b);
            // Until the new track arrives, the latest event is still the old one and its stream is
            // empty. The size is tested first so that front() is never called on an empty list.
            return e && e->streams.front()->videoTracks().size() == 1 &&
                   e->streams.front()->videoTracks().front()->framesDecoded() > 10;
        },
        std::chrono::seconds(10)));
    // The same id proves that B reused the stream and did not open a second one.
    EXPECT_EQ(lastVideo(b)->streams.front()->id(), firstStreamAtB->id());
}

TEST(WebRtcCall, GatheringIsCappedWhenAServerDoesNotAnswer)
{
    WebRtcEngine engine;
    PeerConnectionConfig config;
    config.loopbackOnly = true;
    // The cap that should end the wait here, since the server never will.
    config.gatheringTimeout = std::chrono::milliseconds(300);
    // Nothing listens on port 9 of loopback: the TURN allocation never completes by itself.
    config.iceServers = {IceServer{{QStringLiteral("turn:127.0.0.1:9?transport=udp")},
                                   QStringLiteral("user"),
                                   QStringLiteral("p@ss:word")}};
    auto pc = engine.createPeerConnection(config);
    bool endOfCandidates = false;
    // An empty candidate string is the sign that no more will come.
    QObject::connect(pc.get(), &PeerConnection::iceCandidate, pc.get(),
                     [&](const IceCandidate &c) { endOfCandidates |= c.candidate.isEmpty(); });
    // Without a transceiver the offer would have no media section, and there would be nothing to
    // gather for.
    pc->addTransceiver(MediaKind::audio);
    auto offer = runSync(pc->createOffer());
    QElapsedTimer t;
    t.start();
    runSync(pc->setLocalDescription(offer));
    runSync(pc->waitForGathering());
    // Uncapped, the dead server holds gathering for about two seconds more.
    EXPECT_LT(t.elapsed(), 1200);
    EXPECT_EQ(pc->iceGatheringState(), IceGatheringState::complete);
    EXPECT_TRUE(endOfCandidates);
    // Candidates found before the cap are kept: the timeout ends the search but does not discard
    // its results.
    EXPECT_TRUE(pc->localDescription()->sdp.contains(QStringLiteral("a=candidate:")));
}

// Without UPnP discovery, gathering starts and ends within one turn of the loop; every waiter
// must come back exactly once, and a close() must release a waiter that gathering never will.
TEST(WebRtcCall, GatheringWaitersResumeOnceWhenGatheringEndsAtOnceOrTheConnectionCloses)
{
    WebRtcEngine engine;
    PeerConnectionConfig config;
    config.loopbackOnly = true;
    // Repeated because the outcome depends on how the end of gathering falls against the waiters
    // within one turn of the loop.
    for (int round = 0; round < 5; ++round) {
        auto pc = engine.createPeerConnection(config);
        pc->addTransceiver(MediaKind::audio);
        int resumed = 0;
        // The coroutine reads its captures through the lambda object, so `wait`, `resumed` and
        // `pc` must all outlive the tasks started from it.
        auto wait = [&]() -> QCoro::Task<void> {
            co_await pc->waitForGathering();
            ++resumed;
        };
        // Both waiters start before the local description is set, and so before there is any
        // gathering to end.
        QCoro::Task<void> first = wait();
        QCoro::Task<void> second = wait();
        auto offer = runSync(pc->createOffer());
        runSync(pc->setLocalDescription(offer));
        ASSERT_TRUE(waitUntil([&] { return resumed == 2; }, 5s));
        EXPECT_EQ(pc->iceGatheringState(), IceGatheringState::complete);
        runSync(pc->waitForGathering()); // already complete: returns at once
    }

    // A server that never answers holds gathering open until the cap; close() ends the wait.
    config.gatheringTimeout = std::chrono::milliseconds(60000);
    // With a cap of 60 s, the timeout cannot be what ends the wait within the two seconds allowed
    // below.
    config.iceServers = {IceServer{{QStringLiteral("turn:127.0.0.1:9?transport=udp")},
                                   QStringLiteral("user"),
                                   QStringLiteral("secret")}};
    auto pc = engine.createPeerConnection(config);
    pc->addTransceiver(MediaKind::audio);
    bool released = false;
    auto wait = [&]() -> QCoro::Task<void> {
        co_await pc->waitForGathering();
        released = true;
    };
    auto offer = runSync(pc->createOffer());
    runSync(pc->setLocalDescription(offer));
    QCoro::Task<void> pending = wait();
    // Shows that the waiter is really suspended; otherwise its release would say nothing about
    // close().
    EXPECT_FALSE(released);
    pc->close();
    EXPECT_TRUE(waitUntil([&] { return released; }, 2s));
}

// A reply of webrtcbin that reaches a connection already gone is dropped together with what it
// carries; the sanitizer build's leak check sees anything left behind.
TEST(WebRtcCall, StatsAskedJustBeforeTheConnectionGoesLeaveNothingBehind)
{
    WebRtcEngine engine;
    PeerConnectionConfig config;
    config.loopbackOnly = true;
    constexpr int kRounds = 5;
    // Belongs to the test and not to a round, as a wait may end after its connection and its task
    // object are gone.
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto pc = engine.createPeerConnection(config);
        pc->addTransceiver(MediaKind::audio);
        QCoro::Task<void> pending = countStatsReply(*pc, answered);
        // Destroys the connection right after the request, with no turn of the event loop in
        // between from this test.
        pc.reset();
    }
    // Each wait ends, with the reply or with the connection's end.
    EXPECT_TRUE(waitUntil([&] { return answered == kRounds; }, 5s));
}

TEST(WebRtcEngineCheck, NamesTheMissingElements)
{
    EXPECT_TRUE(WebRtcEngine::missingElements(true).isEmpty())
        << WebRtcEngine::missingElements(true).join(QStringLiteral(", ")).toStdString();
    // webrtcbin is named as well, to show that an element which is present is left out of the
    // result.
    EXPECT_EQ(halvestra::webrtc::missingElements(
                  {QStringLiteral("webrtcbin"), QStringLiteral("no-such-element")}),
              QStringList{QStringLiteral("no-such-element")});
}

TEST(WebRtcEngineCheck, UserMediaNeedsADeviceOrAllowedTestSource)
{
    WebRtcEngine engine;
    MediaSettings settings;
    // Ids that match no device, so the outcome does not depend on the hardware of the machine.
    settings.audioInputId = QStringLiteral("no-such-microphone");
    settings.videoInputId = QStringLiteral("no-such-camera");
    engine.setSettings(settings);
    // Fails for want of a camera, while the request after it fails because it asks for no medium
    // at all.
    EXPECT_THROW(engine.getUserMedia({{QStringLiteral("video"), true}}), WebRtcError);
    EXPECT_THROW(engine.getUserMedia({{QStringLiteral("audio"), false}}), WebRtcError);
    settings.testSourcesWhenNoDevice = true;
    // The engine has to be given the changed settings again before the next request.
    engine.setSettings(settings);
    // The video constraint is a nested map with its number given as a string, and the request must
    // still succeed.
    MediaStreamPtr stream = engine.getUserMedia(
        {{QStringLiteral("audio"), true},
         {QStringLiteral("video"),
          QVariantMap{{QStringLiteral("mandatory"),
                       QVariantMap{{QStringLiteral("minWidth"), QStringLiteral("640")}}}}}});
    ASSERT_EQ(stream->audioTracks().size(), 1u);
    ASSERT_EQ(stream->videoTracks().size(), 1u);
    VideoRenderer renderer;
    renderer.setSource(stream->videoTracks().front());
    // Shows that the substitute camera delivers frames and is not just listed as a track.
    EXPECT_TRUE(waitUntil([&] { return renderer.framesRendered() > 2; }, std::chrono::seconds(5)));
    // A test camera has no other camera to switch to.
    EXPECT_FALSE(engine.switchCamera(stream->videoTracks().front()));
    EXPECT_FALSE(engine.switchCamera(stream->audioTracks().front()));
    // Stopping the stream has to end its tracks too, which is read from the video track.
    stream->stop();
    EXPECT_FALSE(stream->videoTracks().front()->isLive());
}

TEST(WebRtcCall, RejectedSectionInARemoteOfferIsAcceptedAndAnsweredWithPortZero)
{
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    // Gives A's offer a second section, which is then turned into a rejected one.
    a.pc->addTransceiver(MediaKind::video, TransceiverDirection::recvonly);
    auto offer = runSync(a.pc->createOffer());
    runSync(a.pc->setLocalDescription(offer));
    runSync(a.pc->waitForGathering());

    // What a peer that knows nothing of ICE or DTLS for a disabled stream sends: port 0 and no
    // transport attributes and no mid.
    SdpDocument doc = SdpDocument::parse(finalizeSdpForSip(a.pc->localDescription()->sdp));
    // Guards the access to index 1 below.
    ASSERT_EQ(doc.media.size(), 2);
    // Changes only the text handed to B. A's own local description keeps its video section as
    // offered.
    doc.media[1].setPort(0);
    for (const char *name :
         {"ice-ufrag", "ice-pwd", "fingerprint", "setup", "mid", "candidate", "end-of-candidates"})
        doc.media[1].removeAttributes(QString::fromLatin1(name));
    runSync(b.pc->setRemoteDescription({SdpType::offer, doc.toString()}));
    auto answer = runSync(b.pc->createAnswer());
    runSync(b.pc->setLocalDescription(answer));
    runSync(b.pc->waitForGathering());
    const QString wire = finalizeSdpForSip(b.pc->localDescription()->sdp);
    EXPECT_TRUE(wire.contains(QStringLiteral("m=video 0 "))) << wire.toStdString();
    // A must accept zero for a section it had offered with a working port, and then treat it as
    // unused.
    runSync(a.pc->setRemoteDescription({SdpType::answer, wire}));

    EXPECT_EQ(a.transceiverOf(MediaKind::video)->currentDirection(),
              TransceiverDirection::inactive);
    // The refused section must not hold up the audio beside it.
    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 9600 && b.received.size() > 9600; },
                          std::chrono::seconds(10)));
    EXPECT_GT(energyOver(b, 300), 0.005);
}

TEST(WebRtcCall, AnswerSendsTheOfferedG711AndEventsOnItsClock)
{
    // Only A is set to PCMU. B keeps the default "opus", so PCMU in its answer comes from
    // following the offer.
    CallSide a(440, QStringLiteral("pcmu")), b(880);
    a.addMicrophone();
    b.addMicrophone();
    const Negotiation n = negotiate(a, b);
    EXPECT_TRUE(n.offer.contains(QStringLiteral("PCMU/8000"))) << n.offer.toStdString();
    EXPECT_FALSE(n.offer.contains(QStringLiteral("OPUS")));
    // The events take the clock rate of the audio codec, 8000 here against 48000 with Opus.
    EXPECT_TRUE(n.offer.contains(QStringLiteral("telephone-event/8000")));
    EXPECT_TRUE(n.answer.contains(QStringLiteral("PCMU/8000"))) << n.answer.toStdString();
    EXPECT_TRUE(n.answer.contains(QStringLiteral("telephone-event/8000")));

    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 24000 && b.received.size() > 24000; },
                          std::chrono::seconds(10)));
    // The last quarter of a second: samples are collected at 48 kHz even when the codec runs at 8
    // kHz.
    const size_t fromA = a.received.size() - 12000;
    const size_t fromB = b.received.size() - 12000;
    EXPECT_GT(tonePower(a.received, fromA, 880), 50 * tonePower(a.received, fromA, 440));
    EXPECT_GT(tonePower(b.received, fromB, 440), 50 * tonePower(b.received, fromB, 880));

    // Sent by the answering side, whose event clock was chosen by the other end.
    ASSERT_TRUE(b.transceiverOf(MediaKind::audio)
                    ->sender()
                    ->dtmf()
                    ->insertDtmf(QStringLiteral("7"), 120, 70));
    ASSERT_TRUE(waitUntil([&] { return !a.events.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(a.events.front().first, 7);
    // At 8000 ticks per second 120 ms are 960 ticks. Read with a 48000 clock they would come out
    // as 20 ms, far outside the tolerance.
    EXPECT_NEAR(a.events.front().second, 120, 40);
}

TEST(WebRtcCall, TrickledCandidatesConnectWithoutWaitingForGathering)
{
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    // Candidates wait until the other side has a remote description to add them to.
    std::vector<IceCandidate> toA, toB;
    // The returned handler keeps a reference to the caller's vector, so toA and toB must exist for
    // as long as candidates can arrive.
    auto relay = [](PeerConnection *to, std::vector<IceCandidate> &held) {
        return [to, &held](const IceCandidate &c) {
            if (to->remoteDescription())
                to->addIceCandidate(c);
            else
                held.push_back(c);
        };
    };
    // Connected before any local description is set, so that no early candidate is missed.
    QObject::connect(a.pc.get(), &PeerConnection::iceCandidate, a.pc.get(), relay(b.pc.get(), toB));
    QObject::connect(b.pc.get(), &PeerConnection::iceCandidate, b.pc.get(), relay(a.pc.get(), toA));

    auto offer = runSync(a.pc->createOffer());
    runSync(a.pc->setLocalDescription(offer));
    // With no candidate in the offer, the call can connect only through those relayed one by one.
    EXPECT_FALSE(offer.sdp.contains(QStringLiteral("a=candidate:")));
    runSync(b.pc->setRemoteDescription(offer));
    // B has its remote description by now, so later candidates go to it directly and just the held
    // ones need handing over. The exchange empties the vector before the loop begins.
    for (const auto &c : std::exchange(toB, {}))
        b.pc->addIceCandidate(c);
    auto answer = runSync(b.pc->createAnswer());
    runSync(b.pc->setLocalDescription(answer));
    runSync(a.pc->setRemoteDescription(answer));
    // The same for A, which could take no candidate before the answer was set.
    for (const auto &c : std::exchange(toA, {}))
        a.pc->addIceCandidate(c);

    ASSERT_TRUE(waitUntil([&] { return a.received.size() > 9600 && b.received.size() > 9600; },
                          std::chrono::seconds(10)));
    EXPECT_GT(tonePower(b.received, b.received.size() - 4800, 440), 1e-4);
    // Waited for and not read once, as the reported state may come later than the first audio.
    EXPECT_TRUE(
        waitUntil([&] { return a.pc->connectionState() == PeerConnectionState::connected; }));
}

namespace {

// Counts what GStreamer and the media layer complain about while it lives.
class ComplaintCounter
{
public:
    // Replaces the process-wide handlers of GLib and Qt, so only one counter should live at a
    // time.
    ComplaintCounter()
    {
        s_complaints = 0;
        // GLib and Qt take plain function pointers here, so the handlers capture nothing and count
        // in a static member.
        m_previousGLib = g_log_set_default_handler(
            [](const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
                if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR))
                    ++s_complaints;
                std::fprintf(stderr, "%s: %s\n", domain ? domain : "", message);
            },
            nullptr);
        m_previousQt = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                // Warnings, critical and fatal messages count. They are still printed, because
                // this handler stands in for the one that would have shown them.
                if (type != QtDebugMsg && type != QtInfoMsg)
                    ++s_complaints;
                std::fprintf(stderr, "%s: %s\n", context.category, qPrintable(text));
            });
    }
    ~ComplaintCounter()
    {
        // Puts back what was installed before, so later tests log as usual.
        g_log_set_default_handler(m_previousGLib, nullptr);
        qInstallMessageHandler(m_previousQt);
    }
    int complaints() const { return s_complaints; }

private:
    // Atomic because messages may come from GStreamer's own threads as well as from the test's.
    static inline std::atomic<int> s_complaints{0};
    GLogFunc m_previousGLib = nullptr;
    QtMessageHandler m_previousQt = nullptr;
};

quint64 videoFramesFromTheOtherSide(const CallSide &side)
{
    // Takes the best of the video tracks instead of their sum, so one track must really reach the
    // count. Without any video track the result is 0.
    quint64 frames = 0;
    for (const auto &e : side.tracks) {
        if (e.track->kind() == MediaKind::video)
            frames = std::max(frames, e.track->framesDecoded());
    }
    return frames;
}

} // namespace

// Both ends ask for video at once. Each offer is refused by the other end, which has one of its
// own pending; one end offers again and the other takes that offer over its own, then re-offers
// in turn. The answerer of the first call adds its first m-line of its own here.
TEST(WebRtcCall, CrossingVideoOffersSettleAndVideoFlowsBothWays)
{
    // The first call is audio only and leaves both ends stable, the state the crossing starts
    // from.
    CallSide a(440), b(880);
    a.addMicrophone();
    b.addMicrophone();
    negotiate(a, b);
    // Starts after the plain call and is destroyed before the two sides, so neither their setup
    // nor their teardown is counted.
    const ComplaintCounter counter;

    MediaStreamPtr camA = a.engine->getUserMedia({{QStringLiteral("video"), true}});
    a.pc->addTrack(camA->videoTracks().front());
    MediaStreamPtr camB = b.engine->getUserMedia({{QStringLiteral("video"), true}});
    b.pc->addTrack(camB->videoTracks().front());
    QElapsedTimer offering;
    offering.start();
    // A's offer is set locally but not delivered, which leaves A waiting for an answer just as
    // after a refusal.
    runSync(a.pc->setLocalDescription(runSync(a.pc->createOffer())));
    runSync(b.pc->setLocalDescription(runSync(b.pc->createOffer())));
    // Each end has refused the other's offer; B offers again while its first one still waits.
    runSync(b.pc->setLocalDescription(runSync(b.pc->createOffer())));
    EXPECT_LT(offering.elapsed(), 5000) << "no sender waited out its codec";
    runSync(b.pc->waitForGathering());
    const QString offerB = finalizeSdpForSip(b.pc->localDescription()->sdp);
    // The offer from B has to meet A's own pending one; from stable this would be an ordinary
    // negotiation.
    ASSERT_EQ(a.pc->signalingState(), SignalingState::haveLocalOffer);
    // A gives up its own offer within this one call and goes straight to having a remote offer.
    runSync(a.pc->setRemoteDescription({SdpType::offer, offerB}));
    EXPECT_EQ(a.pc->signalingState(), SignalingState::haveRemoteOffer);
    runSync(a.pc->setLocalDescription(runSync(a.pc->createAnswer())));
    runSync(a.pc->waitForGathering());
    const QString answerA = finalizeSdpForSip(a.pc->localDescription()->sdp);
    // sendrecv means that A put its waiting camera on the section B offered, instead of answering
    // that it only receives.
    EXPECT_TRUE(
        answerA.section(QStringLiteral("m=video"), 1).contains(QStringLiteral("a=sendrecv")))
        << answerA.toStdString();
    runSync(b.pc->setRemoteDescription({SdpType::answer, answerA}));
    // A's own offer goes again, as its wait after the refusal ends.
    negotiate(a, b);

    EXPECT_EQ(a.pc->signalingState(), SignalingState::stable);
    EXPECT_EQ(b.pc->signalingState(), SignalingState::stable);
    for (CallSide *side : {&a, &b}) {
        // A second video transceiver would mean that the camera of the withdrawn offer was not
        // matched to the peer's section.
        int video = 0;
        for (RtpTransceiver *t : side->pc->transceivers())
            video += t->kind() == MediaKind::video ? 1 : 0;
        EXPECT_EQ(video, 1) << "each end keeps its one video transceiver";
        EXPECT_EQ(side->transceiverOf(MediaKind::video)->currentDirection(),
                  TransceiverDirection::sendrecv);
    }
    EXPECT_TRUE(waitUntil(
        [&] { return videoFramesFromTheOtherSide(a) > 10 && videoFramesFromTheOtherSide(b) > 10; },
        std::chrono::seconds(10)))
        << videoFramesFromTheOtherSide(a) << " frames at A, " << videoFramesFromTheOtherSide(b)
        << " at B";
    EXPECT_GT(energyOver(a, 300), 0.005) << "the call's audio goes on";
    // Read last, so that complaints made while the media was settling are included.
    EXPECT_EQ(counter.complaints(), 0);
}
