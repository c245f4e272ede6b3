/*
 * Sets up a complete SIP phone for tests against Kamailio and records what happens to it.
 * Construction wires the media engine, the session factory and the helper together and fills in
 * `settings`, but does not connect or register. Listener callbacks then append to the recorded
 * lists, and a call's initiation makes follow() subscribe to its session, audio and telephone
 * events. Tests read the public fields or ask hears().
 */
#pragma once

#include "support/kamailio/kamailio_fixture.h"
#include "support/stack_phone/stack_phone.h"

#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_session_reader.h"
#include "platform/webrtc/webrtc_engine.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/helper/talvenet_helper.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/sdp_reader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslCertificate>

#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// A helper facade registered at the test Kamailio as `user`, with its own media engine (a test
// tone as microphone, received audio and RFC 4733 events captured, ICE kept to 127.0.0.1),
// recording everything its listener hears.
struct FacadePhone final : TalvenetHelperListener
{
    // One RFC 4733 event as it was received; atMs counts from the end of the phone's construction,
    // when `clock` is started.
    struct TelephoneEvent
    {
        int event;
        int durationMs;
        qint64 atMs;
    };

    std::unique_ptr<halvestra::webrtc::WebRtcEngine> engine;
    std::unique_ptr<TalvenetHelper> helper;
    UaSettings settings;
    std::string name;
    std::vector<std::string> heard; // "call:STATE", "registration:STATE", "transport:STATE"
    // The call entries of `heard` again, each paired with the cause that came with the state, if
    // there was one.
    std::vector<std::pair<std::string, std::optional<ErrorCause>>> callStates;
    std::vector<SIPMessageRequest> messages;
    // Filled from the session's own DTMF events, while telephoneEvents comes from the media
    // connection, so a test can tell which way a digit travelled.
    std::vector<std::string> dtmf; // tones announced on the call, "7/100"
    std::vector<TelephoneEvent> telephoneEvents;
    std::vector<qint16> received;
    // The call most recently passed to follow(); a new call replaces it, while the recorded lists
    // go on growing.
    std::shared_ptr<Call> call;
    std::function<void(const EventReInvite &)> onReinvite;
    bool autoAnswer = false; // answers incoming calls with the audio-only call options
    QElapsedTimer clock;
    // Guarded: a later call's connection may be made at the address of an ended one.
    QPointer<halvestra::webrtc::PeerConnection> watched;
    Listener listener;

    FacadePhone(const KamailioFixture &kamailio, const std::string &user, double toneHz,
                DtmfMode mode)
        : name(user)
    {
        engine = std::make_unique<halvestra::webrtc::WebRtcEngine>();
        engine->setSettings(StackPhone::toneMedia(toneHz, QStringLiteral("capture")));
        helper = std::make_unique<TalvenetHelper>();
        // The factory is given a plain pointer to the engine, so the engine has to outlive the
        // helper that holds the factory.
        auto factory = std::make_shared<halvestra::webrtc::WebRtcMediaSessionFactory>(engine.get());
        factory->setLoopbackOnly(true);
        helper->setMediaSessionFactory(factory);
        setSdpReader(&halvestra::webrtc::readSdpForSessions);
        helper->addTalvenetHelperListener(this);

        settings.transportType = TransportType::WS;
        settings.webSocketUrl = kamailio.wssUrl();
        const QByteArray ca = kamailio.caPem();
        // Captures its own copy of the certificate, because the factory is called after the
        // constructor has returned. setCaCertificates() replaces the default list, so the server's
        // certificate must chain to the test CA.
        settings.webSocketSettings.httpClientFactory = [ca]() -> std::optional<QSslConfiguration> {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromData(ca, QSsl::Pem));
            return tls;
        };
        settings.uri = "sip:" + user + "@localhost";
        settings.password = user + "-secret";
        settings.dtmfMode = mode;
        // With no ICE servers, no STUN or TURN server is contacted, in keeping with the
        // loopback-only factory.
        settings.iceServers.clear();
        clock.start();
    }

    ~FacadePhone() override
    {
        // The helper goes first because its media factory points to the engine. Resetting both
        // here, before member destruction begins, means that callbacks fired during shutdown still
        // find the lists they append to.
        helper.reset();
        engine.reset();
    }

    // Compares whole entries, prefix included, and looks through the entire history: a state that
    // was heard once still counts after later changes.
    bool hears(const std::string &what) const
    {
        return std::find(heard.begin(), heard.end(), what) != heard.end();
    }

    void callStateChanged(const std::shared_ptr<Call> &c, const CallState &state) override
    {
        // Cuts the enum's name off the text. sizeof counts the terminating zero, hence the - 1:
        // "CallStateEnum." is 14 characters, so "CallStateEnum.CALL_INITIATION" is recorded as
        // "call:CALL_INITIATION".
        heard.push_back("call:" + toString(state.state).substr(sizeof("CallStateEnum.") - 1));
        callStates.emplace_back(heard.back(), state.cause);
        if (state.state != CallStateEnum::CALL_INITIATION)
            return;
        // Subscribing comes before answering, so that a connection or stream created by the answer
        // is not missed.
        follow(c);
        if (autoAnswer && c->direction() == Direction::incoming)
            startSessionTask(c->answer(helper->buildCallOptions(true)));
    }
    void registrationStateChanged(const RegistrationState &state) override
    {
        heard.push_back("registration:" +
                        toString(state.state).substr(sizeof("RegistrationStateEnum.") - 1));
    }
    void transportStateChanged(const TransportState &state) override
    {
        heard.push_back("transport:" +
                        toString(state.state).substr(sizeof("TransportStateEnum.") - 1));
    }
    void onNewMessage(const SIPMessageRequest &message) override { messages.push_back(message); }
    void onNewReinvite(const EventReInvite &event) override
    {
        // Recorded before the handler runs, so a handler that looks at `heard` already finds this
        // entry.
        heard.push_back("reinvite");
        if (onReinvite)
            onReinvite(event);
    }

    // Captures the call's decoded audio, its RFC 4733 events and the DTMF it announces.
    void follow(const std::shared_ptr<Call> &c)
    {
        call = c;
        RTCSession &session = *c->session();
        session.on<EventNewDTMF>(listener, [this](const EventNewDTMF &e) {
            // Tones without a request are left out; a 100 ms "7" that has one is stored as
            // "7/100".
            if (e.request)
                dtmf.push_back(e.tone + "/" + std::to_string(e.duration));
        });
        session.on<EventPeerConnection>(listener, [this](const EventPeerConnection &e) {
            watchTelephoneEvents(e.peerConnection.get());
        });
        // The connection may exist already or be announced later through EventPeerConnection, so
        // both ways are covered. watchTelephoneEvents() ignores one it already watches.
        watchTelephoneEvents(c->peerConnection().get());
        session.on<EventStream>(listener, [this](const EventStream &e) {
            // Without this check the phone's own microphone tone could end up in `received`.
            if (e.originator != Originator::remote)
                return;
            const auto *handle =
                dynamic_cast<const halvestra::webrtc::WebRtcStreamHandle *>(e.stream.get());
            if (!handle)
                return;
            // The engine is the context object of the connection, so these captures of `this` are
            // disconnected once the destructor resets the engine.
            for (const auto &track : handle->stream()->audioTracks())
                QObject::connect(track.get(), &halvestra::webrtc::MediaStreamTrack::audioSamples,
                                 engine.get(), [this](const QByteArray &pcm, int) {
                                     const auto *s =
                                         reinterpret_cast<const qint16 *>(pcm.constData());
                                     // The buffer's size is in bytes and a sample takes two: 320
                                     // bytes append 160 samples.
                                     received.insert(received.end(), s, s + pcm.size() / 2);
                                 });
        });
    }

    void watchTelephoneEvents(MediaSession *media)
    {
        auto *webrtc = dynamic_cast<halvestra::webrtc::WebRtcMediaSession *>(media);
        // A null session, another kind of session and one without a connection yet all end here.
        // Connecting to the same connection twice would record each of its events twice.
        if (!webrtc || !webrtc->connection() || webrtc->connection() == watched)
            return;
        watched = webrtc->connection();
        QObject::connect(webrtc->connection(),
                         &halvestra::webrtc::PeerConnection::telephoneEventReceived, engine.get(),
                         [this](int event, int ms) {
                             telephoneEvents.push_back({event, ms, clock.elapsed()});
                         });
    }
};

} // namespace talvenet::testing
