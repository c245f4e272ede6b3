/*
 * Sets up SIP calls against a local Kamailio and measures the audio that arrives on either side.
 * The server's certificate, the trust given to the client and the accounts all come from the same
 * fixed inputs, so they agree without being passed around. Audio checks note the current sample
 * count, wait, and then measure the tone power in the samples added since. Peers are built by
 * peer() and come online through registered().
 */
#include "support/phone_network/phone_network.h"

#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/run_sync.h"
#include "support/tls/test_pki.h"
#include "support/wait_until.h"

#include "features/phone/talvenet_phone_engine.h"
#include "platform/link/pbx_link.h"
#include "platform/session/stored_session.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/outgoing_request.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>

using namespace halvestra;
using talvenet::testing::FacadePhone;

namespace {

void waitWallTime(int ms)
{
    QElapsedTimer t;
    t.start();
    // The limit lies 2 s above the wait, so the elapsed check is what normally ends it: for 500 ms
    // the limit is 2500 ms.
    waitUntil([&] { return t.elapsed() >= ms; }, std::chrono::milliseconds(ms + 2000));
}

} // namespace

void CallAudioTap::follow(talvenet::RTCSession &session)
{
    session.on<talvenet::EventStream>(m_listener, [this](const talvenet::EventStream &e) {
        // Local streams are skipped, so the tap does not measure the engine's own microphone tone.
        if (e.originator != talvenet::Originator::remote)
            return;
        const auto *handle = dynamic_cast<const webrtc::WebRtcStreamHandle *>(e.stream.get());
        if (!handle)
            return;
        for (const auto &track : handle->stream()->audioTracks()) {
            // Tracks are told apart by address. Connecting one twice would append its samples
            // twice and distort the measured power.
            if (!m_tracks.insert(track.get()).second)
                continue; // a renegotiation reports the stream again
            // m_context is the receiver, so these connections end when the tap is destroyed and
            // the captured `this` is not used afterwards.
            QObject::connect(track.get(), &webrtc::MediaStreamTrack::audioSamples, &m_context,
                             [this](const QByteArray &pcm, int) {
                                 const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
                                 // Two bytes make one 16-bit sample: 960 bytes add 480 samples,
                                 // which is 10 ms at 48 kHz.
                                 m_received.insert(m_received.end(), s, s + pcm.size() / 2);
                             });
        }
    });
}

double CallAudioTap::power(double hz, std::size_t from) const
{
    return talvenet::testing::tonePower(m_received, from, hz);
}

double CallAudioTap::powerOver(double hz, int ms)
{
    // Taken before the wait, so audio received earlier, perhaps with another tone, stays out of
    // the result.
    const std::size_t from = m_received.size();
    waitWallTime(ms);
    return power(hz, from);
}

double peerPowerOver(FacadePhone &peer, double hz, int ms)
{
    const std::size_t from = peer.received.size();
    waitWallTime(ms);
    return talvenet::testing::tonePower(peer.received, from, hz);
}

bool PhoneNetwork::available()
{
    return talvenet::testing::KamailioFixture::available();
}

PhoneNetwork::PhoneNetwork()
{
    const TestPki &pki = TestPki::instance();
    // The leaf and the CA must belong together, and trust() has to pin this same CA for a client
    // to accept the server.
    m_kamailio.serveIdentity(pki.leafA.certificatePem, pki.leafA.keyPem, pki.caA.certificatePem);
}

bool PhoneNetwork::start()
{
    return m_kamailio.start();
}

QString PhoneNetwork::url() const
{
    return QString::fromStdString(m_kamailio.wssUrl());
}

PhoneCredentials PhoneNetwork::credentials(const QString &aor, const QString &tag) const
{
    PhoneCredentials credentials;
    credentials.url = url();
    credentials.addressOfRecord = aor;
    // For "100" and tag "a1" the user name is "100-a1" and the password "100-a1-provisioned".
    credentials.username = aor + QLatin1Char('-') + tag;
    credentials.password = credentials.username + QLatin1String(kProvisionedSuffix);
    credentials.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    return credentials;
}

void PhoneNetwork::provision(FakePbxPhone &routes, const QString &aor, const QString &tag) const
{
    // Built from the same inputs as a direct credentials() call, so both give the same login. The
    // expiry is not copied to the routes.
    const PhoneCredentials account = credentials(aor, tag);
    routes.url = account.url;
    routes.addressOfRecord = account.addressOfRecord;
    routes.username = account.username;
    routes.password = account.password;
}

std::shared_ptr<const PbxTrust> PhoneNetwork::trust() const
{
    const TestIdentity &ca = TestPki::instance().caA;
    auto trust = std::make_shared<PbxTrust>();
    // The pin is the SHA-256 of the certificate's DER form, written as 64 lower-case hex digits.
    trust->tlsPin = QString::fromLatin1(
        QCryptographicHash::hash(ca.certificate().toDer(), QCryptographicHash::Sha256).toHex());
    trust->authority = ca.pem();
    return trust;
}

std::optional<QSslConfiguration> PhoneNetwork::socketTls() const
{
    return sipSocketClient(url(), trust(), false);
}

bool referReplacing(AttendedRefer &refer, talvenet::Call &held, talvenet::Call &consulted,
                    const std::string &target)
{
    // The consulted call must be one this side placed, because its Call-ID is read from the
    // outgoing request.
    const talvenet::RTCSession &dialog = *consulted.session();
    talvenet::ReferOptions options;
    options.replaces = talvenet::ReplacesDialog{dialog.outgoingRequest()->call_id(), dialog.to_tag,
                                                dialog.from_tag};
    options.eventHandlers = std::make_shared<talvenet::EventManager>();
    // The handler keeps a reference to `refer`, so that object must stay in place while the
    // transfer can still report.
    options.eventHandlers->on<talvenet::EventReferAccepted>(
        refer.listener, [&refer](const talvenet::EventReferAccepted &) { refer.accepted = true; });
    // True means only that a REFER was created; whether the new call was answered shows later in
    // `refer.accepted`.
    return held.session()->refer(
               "sip:" + target + "@" + std::string(TalvenetPhoneEngine::kSipDomain), options) !=
           nullptr;
}

PhoneMediaSetup PhoneNetwork::engineMedia(double toneHz)
{
    PhoneMediaSetup setup;
    setup.media = talvenet::testing::StackPhone::toneMedia(toneHz, QStringLiteral("capture"));
    setup.loopbackOnly = true;
    return setup;
}

std::unique_ptr<FacadePhone> PhoneNetwork::peer(const std::string &user, double toneHz)
{
    auto phone =
        std::make_unique<FacadePhone>(m_kamailio, user, toneHz, talvenet::DtmfMode::RFC2833);
    phone->settings.uri = "sip:" + user + "@" + TalvenetPhoneEngine::kSipDomain;
    phone->autoAnswer = true;
    // As the app does: every re-INVITE of a call is taken.
    phone->onReinvite = [](const talvenet::EventReInvite &event) {
        if (event.callback)
            event.callback({});
    };
    return phone;
}

bool PhoneNetwork::registered(FacadePhone &peer)
{
    // Runs the start to its end first, then waits up to 20 s for the registration and gives false
    // if it does not come.
    runSync(peer.helper->start(peer.settings));
    return waitUntil([&] { return peer.hears("registration:REGISTERED"); },
                     std::chrono::seconds(20));
}
