#include "platform/webrtc/webrtc_media_session.h"

#include "platform/webrtc/dtmf_sender.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/webrtc_engine.h"

namespace halvestra::webrtc {

namespace {

talvenet::SessionDescription toStack(const SessionDescription &description)
{
    return {description.type == SdpType::answer ? talvenet::SdpType::answer
                                                : talvenet::SdpType::offer,
            description.sdp.toStdString()};
}

SessionDescription toEngine(const talvenet::SessionDescription &description)
{
    return {description.type == talvenet::SdpType::answer ? SdpType::answer : SdpType::offer,
            QString::fromStdString(description.sdp)};
}

talvenet::IceGatheringState toStack(IceGatheringState state)
{
    switch (state) {
    case IceGatheringState::newState:
        return talvenet::IceGatheringState::newState;
    case IceGatheringState::gathering:
        return talvenet::IceGatheringState::gathering;
    case IceGatheringState::complete:
        return talvenet::IceGatheringState::complete;
    }
    return talvenet::IceGatheringState::newState;
}

talvenet::IceConnectionState toStack(IceConnectionState state)
{
    switch (state) {
    case IceConnectionState::newState:
        return talvenet::IceConnectionState::newState;
    case IceConnectionState::checking:
        return talvenet::IceConnectionState::checking;
    case IceConnectionState::connected:
        return talvenet::IceConnectionState::connected;
    case IceConnectionState::completed:
        return talvenet::IceConnectionState::completed;
    case IceConnectionState::failed:
        return talvenet::IceConnectionState::failed;
    case IceConnectionState::disconnected:
        return talvenet::IceConnectionState::disconnected;
    case IceConnectionState::closed:
        return talvenet::IceConnectionState::closed;
    }
    return talvenet::IceConnectionState::newState;
}

TransceiverDirection toEngine(talvenet::MediaDirection direction)
{
    switch (direction) {
    case talvenet::MediaDirection::sendrecv:
        return TransceiverDirection::sendrecv;
    case talvenet::MediaDirection::sendonly:
        return TransceiverDirection::sendonly;
    case talvenet::MediaDirection::recvonly:
        return TransceiverDirection::recvonly;
    case talvenet::MediaDirection::inactive:
        return TransceiverDirection::inactive;
    }
    return TransceiverDirection::sendrecv;
}

void enableTracks(const std::vector<MediaStreamTrackPtr> &tracks, bool enabled)
{
    for (const MediaStreamTrackPtr &track : tracks)
        track->setEnabled(enabled);
}

} // namespace

// The audio sender's RFC 4733 sender, looked up at each use: renegotiation may replace it.
class WebRtcMediaSession::Dtmf final : public talvenet::MediaDtmfSender
{
public:
    explicit Dtmf(PeerConnection *connection)
        : m_connection(connection)
    {}

    bool canInsertDtmf() const override
    {
        const DtmfSender *sender = find();
        return sender && sender->canInsertDtmf();
    }

    bool insertDtmf(const std::string &tones, int durationMs, int interToneGapMs) override
    {
        DtmfSender *sender = find();
        return sender &&
               sender->insertDtmf(QString::fromStdString(tones), durationMs, interToneGapMs);
    }

private:
    DtmfSender *find() const
    {
        for (RtpSender *sender : m_connection->senders()) {
            if (sender->dtmf())
                return sender->dtmf();
        }
        return nullptr;
    }

    PeerConnection *m_connection;
};

WebRtcMediaSession::WebRtcMediaSession(std::unique_ptr<PeerConnection> connection,
                                       MediaStreamPtr local)
    : m_connection(std::move(connection))
    , m_local(std::move(local))
    , m_dtmf(std::make_unique<Dtmf>(m_connection.get()))
{
    if (m_local) {
        for (const MediaStreamTrackPtr &track : m_local->tracks())
            m_connection->addTrack(track, {m_local->id()});
    }
    PeerConnection *pc = m_connection.get();
    QObject::connect(pc, &PeerConnection::iceConnectionStateChanged, pc,
                     [this](IceConnectionState state) {
                         if (m_handlers.iceConnectionStateChanged)
                             m_handlers.iceConnectionStateChanged(toStack(state));
                     });
    QObject::connect(pc, &PeerConnection::iceGatheringStateChanged, pc,
                     [this](IceGatheringState state) {
                         if (m_handlers.iceGatheringStateChanged)
                             m_handlers.iceGatheringStateChanged(toStack(state));
                     });
    QObject::connect(pc, &PeerConnection::iceCandidate, pc, [this](const IceCandidate &candidate) {
        // An empty candidate only marks the end; the gathering state reports that.
        if (!candidate.candidate.isEmpty() && m_handlers.iceCandidate)
            m_handlers.iceCandidate(candidate.candidate.toStdString());
    });
    QObject::connect(pc, &PeerConnection::track, pc, [this](const TrackEvent &event) {
        // A track without a stream is not reported, as a unified-plan session ignores it.
        if (!event.streams.empty() && m_handlers.remoteStream)
            m_handlers.remoteStream(std::make_shared<WebRtcStreamHandle>(event.streams.front()));
    });
}

WebRtcMediaSession::~WebRtcMediaSession()
{
    // The connection reports its last states while it is torn down; nobody listens by then.
    QObject::disconnect(m_connection.get(), nullptr, m_connection.get(), nullptr);
}

void WebRtcMediaSession::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

QCoro::Task<talvenet::SessionDescription> WebRtcMediaSession::createOffer(QVariantMap constraints)
{
    co_return toStack(
        co_await m_connection->createOffer(OfferOptions::fromConstraints(constraints)));
}

QCoro::Task<talvenet::SessionDescription> WebRtcMediaSession::createAnswer(QVariantMap)
{
    co_return toStack(co_await m_connection->createAnswer());
}

QCoro::Task<void> WebRtcMediaSession::setLocalDescription(talvenet::SessionDescription description)
{
    co_await m_connection->setLocalDescription(toEngine(description));
}

QCoro::Task<void> WebRtcMediaSession::setRemoteDescription(talvenet::SessionDescription description)
{
    co_await m_connection->setRemoteDescription(toEngine(description));
}

std::optional<talvenet::SessionDescription> WebRtcMediaSession::localDescription() const
{
    const std::optional<SessionDescription> local = m_connection->localDescription();
    if (!local)
        return std::nullopt;
    // SIP peers do not trickle: the description carries its default candidates.
    return toStack(SessionDescription{local->type, finalizeSdpForSip(local->sdp)});
}

talvenet::IceGatheringState WebRtcMediaSession::iceGatheringState() const
{
    return toStack(m_connection->iceGatheringState());
}

talvenet::IceConnectionState WebRtcMediaSession::iceConnectionState() const
{
    return toStack(m_connection->iceConnectionState());
}

void WebRtcMediaSession::setDirection(talvenet::MediaDirection direction)
{
    for (RtpTransceiver *transceiver : m_connection->transceivers()) {
        if (!transceiver->stopped())
            transceiver->setDirection(toEngine(direction));
    }
}

void WebRtcMediaSession::setLocalAudioEnabled(bool enabled)
{
    if (m_local)
        enableTracks(m_local->audioTracks(), enabled);
}

void WebRtcMediaSession::setLocalVideoEnabled(bool enabled)
{
    if (m_local)
        enableTracks(m_local->videoTracks(), enabled);
}

talvenet::MediaDtmfSender *WebRtcMediaSession::dtmfSender()
{
    return m_dtmf.get();
}

void WebRtcMediaSession::close()
{
    m_connection->close();
}

WebRtcMediaSessionFactory::WebRtcMediaSessionFactory(WebRtcEngine *engine)
    : m_engine(engine)
{}

std::unique_ptr<talvenet::MediaSession>
WebRtcMediaSessionFactory::create(const QVariantMap &pcConfig, const QVariantMap &mediaConstraints)
{
    if (!m_engine)
        throw WebRtcError("the media engine is gone");
    MediaStreamPtr local;
    if (!mediaConstraints.isEmpty())
        local = m_engine->getUserMedia(mediaConstraints);
    return std::make_unique<WebRtcMediaSession>(
        m_engine->createPeerConnection(PeerConnectionConfig::fromMap(pcConfig)), std::move(local));
}

} // namespace halvestra::webrtc
