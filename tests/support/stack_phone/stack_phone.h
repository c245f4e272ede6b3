/*
 * Builds a SIP endpoint for tests that places and takes calls through a real server and real
 * media. The constructor wires an engine and a user agent together. Each session the agent
 * announces then passes through adopt, which subscribes to its call and stream events. Those
 * handlers append plain words to events, note how the call ended and collect remote samples in
 * received, which tonePower can search for a frequency. The handlers capture this, so the object
 * must stay at one address; its unique_ptr members and declared destructor rule out copying and
 * moving.
 */
#pragma once

#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/webrtc_engine.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "support/kamailio/kamailio_fixture.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/settings.h"
#include "talvenet/transports/websocket.h"
#include "talvenet/ua.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace talvenet {

// Failures show the cause as text.
inline void PrintTo(const ErrorCause &cause, std::ostream *out)
{
    *out << cause.toString();
}

} // namespace talvenet

namespace talvenet::testing {

// A user agent of the stack registered at the test Kamailio over pinned WSS, with its own media
// engine (by default a test tone as microphone and received audio captured), ICE kept to
// 127.0.0.1.
struct StackPhone
{
    std::unique_ptr<halvestra::webrtc::WebRtcEngine> engine;
    std::unique_ptr<UA> ua;
    std::shared_ptr<RTCSession> session;
    std::vector<std::string> events;
    std::optional<ErrorCause> endCause;
    std::optional<Originator> endOriginator;
    std::vector<qint16> received; // decoded remote audio, 48 kHz mono
    QElapsedTimer clock;
    // Stays -1 until the first remote buffer arrives, then holds milliseconds since the end of
    // construction, so it includes the time spent on registering and setting up the call.
    qint64 firstAudioMs = -1;
    bool autoAnswer = false;
    QVariantMap answerConstraints{{"audio", true}, {"video", false}};
    Listener listener;
    // Addresses serve only as identity and are not dereferenced. The set spans all sessions of
    // this phone.
    std::set<const void *> heardTracks;

    StackPhone(const KamailioFixture &kamailio, const std::string &user, double toneHz,
               const QString &audioOutput = QStringLiteral("capture"))
        : StackPhone(kamailio, user, toneMedia(toneHz, audioOutput))
    {}

    StackPhone(const KamailioFixture &kamailio, const std::string &user,
               const halvestra::webrtc::MediaSettings &media)
    {
        engine = std::make_unique<halvestra::webrtc::WebRtcEngine>();
        engine->setSettings(media);

        Settings settings;
        settings.uri = URI("sip", user, "localhost");
        settings.password = user + "-secret";
        settings.transport_type = TransportType::WS;
        WebSocketSettings socketSettings;
        // The factory lambda keeps its own copy of the PEM, so it can run after this constructor
        // has returned.
        const QByteArray ca = kamailio.caPem();
        socketSettings.httpClientFactory = [ca]() -> std::optional<QSslConfiguration> {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            // This replaces the list of accepted authorities instead of adding to it, so a
            // certificate from a system authority is refused. Only the local copy of the default
            // configuration changes.
            tls.setCaCertificates(QSslCertificate::fromData(ca, QSsl::Pem));
            return tls;
        };
        settings.sockets.push_back(
            std::make_unique<TalvenetWebSocket>(kamailio.wssUrl(), socketSettings));
        ua = std::make_unique<UA>(settings);
        // The media layer receives a bare pointer to the engine, while ownership stays with this
        // object. That ties the engine's lifetime to the agent's; see the destructor.
        halvestra::webrtc::installSipMedia(*ua, engine.get(), true);
        ua->on<EventRegistered>(listener, [this](const auto &) { events.push_back("registered"); });
        ua->on<EventNewRTCSession>(listener,
                                   [this](const EventNewRTCSession &e) { adopt(e.session); });
        clock.start();
    }

    // Static, because the delegating constructor calls it before any member exists.
    static halvestra::webrtc::MediaSettings toneMedia(double toneHz, const QString &audioOutput)
    {
        halvestra::webrtc::MediaSettings media;
        media.testAudioInput = true;
        media.testToneHz = toneHz;
        media.audioOutput = audioOutput;
        return media;
    }

    ~StackPhone()
    {
        // The agent goes before the engine it was given by pointer. Events raised while it shuts
        // down still find the engine, the listener and the recording fields alive.
        ua.reset();
        engine.reset();
    }

    void adopt(const std::shared_ptr<RTCSession> &s)
    {
        // Only the latest session is kept here; handlers on an earlier one stay subscribed and
        // write to the same fields.
        session = s;
        s->on<EventCallProgress>(listener, [this](const EventCallProgress &e) {
            events.push_back("progress");
            // Only progress that originates on this side is answered; progress from the remote
            // side is just recorded.
            if (autoAnswer && e.originator == Originator::local) {
                RTCSessionOptions options;
                options.mediaConstraints = answerConstraints;
                startSessionTask(session->answer(options));
            }
        });
        s->on<EventCallConfirmed>(listener,
                                  [this](const auto &) { events.push_back("confirmed"); });
        s->on<EventCallEnded>(listener, [this](const EventCallEnded &e) {
            events.push_back("ended");
            // Ended and failed write the same two fields, so a later call overwrites the outcome
            // of an earlier one.
            endCause = e.cause;
            endOriginator = e.originator;
        });
        s->on<EventCallFailed>(listener, [this](const EventCallFailed &e) {
            events.push_back("failed");
            endCause = e.cause;
            endOriginator = e.originator;
        });
        s->on<EventStream>(listener, [this](const EventStream &e) {
            // Local streams are skipped, otherwise the phone's own microphone tone would end up in
            // received.
            if (e.originator != Originator::remote)
                return;
            // The cast gives null for a missing stream or another kind of handle, and neither has
            // tracks to listen to.
            const auto *handle =
                dynamic_cast<const halvestra::webrtc::WebRtcStreamHandle *>(e.stream.get());
            if (!handle)
                return;
            for (const auto &track : handle->stream()->audioTracks()) {
                // A renegotiation reports the stream again: each track is heard once.
                if (!heardTracks.insert(track.get()).second)
                    continue;
                // With the engine as context object, Qt runs the lambda in the engine's thread and
                // drops the connection when the engine is destroyed.
                QObject::connect(track.get(), &halvestra::webrtc::MediaStreamTrack::audioSamples,
                                 engine.get(), [this](const QByteArray &pcm, int) {
                                     if (firstAudioMs < 0)
                                         firstAudioMs = clock.elapsed();
                                     const auto *s =
                                         reinterpret_cast<const qint16 *>(pcm.constData());
                                     // The size is in bytes and a sample takes two: 960 bytes add
                                     // 480 samples, or 10 ms at 48 kHz.
                                     received.insert(received.end(), s, s + pcm.size() / 2);
                                 });
            }
        });
    }

    bool has(const std::string &event) const
    {
        // Matches the whole word anywhere in the list, so it tells neither order nor number of
        // occurrences.
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

// Power of `hz` in the samples from `from` on (Goertzel), per sample.
inline double tonePower(const std::vector<qint16> &samples, std::size_t from, double hz)
{
    // The angle per sample assumes the 48 kHz rate of received; samples at another rate would be
    // measured at the wrong frequency.
    const double w = 2.0 * M_PI * hz / 48000.0;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < samples.size(); ++i, ++n) {
        const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A start at or past the end leaves nothing to measure, and the division below would be 0/0.
    if (n == 0)
        return 0;
    // Dividing by n squared makes the result independent of length: a sine of amplitude 0.5 over
    // whole cycles gives about 0.5 * 0.5 / 4 = 0.0625.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / double(n * n);
}

} // namespace talvenet::testing
