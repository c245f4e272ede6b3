/*
 * Adapts one engine peer connection to the SIP stack's media session interface, translating
 * descriptions, states and directions at the boundary between the two. Calls go down from the
 * stack to the connection; the connection's Qt signals come back up through one set of handlers
 * that close() empties. Local media is opened by the engine, wrapped in a stream handle for the
 * stack, and unwrapped again when its tracks are added. The video half works on whichever
 * transceiver offeredVideo() finds at that moment, so it keeps no video state of its own.
 * installSipMedia() ties this to a user agent through the factory.
 */
#include "platform/webrtc/webrtc_media_session.h"

#include "platform/webrtc/dtmf_sender.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/sdp_session_reader.h"
#include "platform/webrtc/webrtc_engine.h"
#include "talvenet/sdp_reader.h"
#include "talvenet/ua.h"

#include <algorithm>

namespace halvestra::webrtc {

namespace {

// Two kinds cross the boundary: whatever is not an answer goes over as an offer, in both
// directions.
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
    // With no default case, a compiler that checks enum switches can point out a newly added
    // state; the return after it serves values outside the enumerators.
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

talvenet::SignalingState toStack(SignalingState state)
{
    switch (state) {
    case SignalingState::stable:
        return talvenet::SignalingState::stable;
    case SignalingState::haveLocalOffer:
        return talvenet::SignalingState::haveLocalOffer;
    case SignalingState::haveRemoteOffer:
        return talvenet::SignalingState::haveRemoteOffer;
    case SignalingState::closed:
        return talvenet::SignalingState::closed;
    // The stack tells apart the states named above; the engine's remaining ones all collapse into
    // "other".
    default:
        return talvenet::SignalingState::other;
    }
}

// No input yields TransceiverDirection::stopped, so the stack can pause media through a direction
// but cannot end a transceiver with it.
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

// Stopping acts on the shared track object, so a track that another stream also holds, for
// instance through addVideoTracksFrom(), ends there too. Muting without that effect is what
// enableTracks() does.
void removeTracks(MediaStream &stream, const std::vector<MediaStreamTrackPtr> &tracks)
{
    for (const MediaStreamTrackPtr &track : tracks) {
        stream.removeTrack(track);
        track->stop();
    }
}

} // namespace

void WebRtcStreamHandle::removeAudioTracks()
{
    removeTracks(*m_stream, m_stream->audioTracks());
}

void WebRtcStreamHandle::removeVideoTracks()
{
    removeTracks(*m_stream, m_stream->videoTracks());
}

// Shares the tracks rather than moving or cloning them: the other stream keeps its own, and
// stopping one of them through either handle stops it for both.
void WebRtcStreamHandle::addVideoTracksFrom(const talvenet::MediaStream &other)
{
    const auto *handle = dynamic_cast<const WebRtcStreamHandle *>(&other);
    if (!handle)
        throw WebRtcError("the stream was not made by this media engine");
    for (const MediaStreamTrackPtr &track : handle->stream()->videoTracks())
        m_stream->addTrack(track);
}

void WebRtcStreamHandle::setAudioEnabled(bool enabled)
{
    enableTracks(m_stream->audioTracks(), enabled);
}

void WebRtcStreamHandle::setVideoEnabled(bool enabled)
{
    enableTracks(m_stream->videoTracks(), enabled);
}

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

    // False means that no sender was found or that the sender turned the tones down; the caller
    // cannot tell which.
    bool insertDtmf(const std::string &tones, int durationMs, int interToneGapMs) override
    {
        DtmfSender *sender = find();
        return sender &&
               sender->insertDtmf(QString::fromStdString(tones), durationMs, interToneGapMs);
    }

private:
    // Takes the first sender that has a DTMF part, in the connection's order, and gives null when
    // none has. The pointer is used at once and not stored, since the sender may be gone after the
    // next negotiation.
    DtmfSender *find() const
    {
        for (RtpSender *sender : m_connection->senders()) {
            if (sender->dtmf())
                return sender->dtmf();
        }
        return nullptr;
    }

    // Not owned. The session declares its connection before its Dtmf, and members are destroyed in
    // reverse order, so the connection outlives this pointer.
    PeerConnection *m_connection;
};

WebRtcMediaSession::WebRtcMediaSession(WebRtcEngine *engine,
                                       std::unique_ptr<PeerConnection> connection)
    : m_engine(engine)
    , m_connection(std::move(connection))
    , m_dtmf(std::make_unique<Dtmf>(m_connection.get()))
{
    // Taken from the member because the parameter has been moved from by now. The connection is
    // also the context object of the lambdas below, so they end with it at the latest; as they
    // capture this session, the destructor has to cut them earlier.
    PeerConnection *pc = m_connection.get();
    QObject::connect(pc, &PeerConnection::iceConnectionStateChanged, pc,
                     [this](IceConnectionState state) {
                         // A copy: the handler may close this session, which drops them.
                         if (const auto handler = m_handlers.iceConnectionStateChanged)
                             handler(toStack(state));
                     });
    QObject::connect(pc, &PeerConnection::iceGatheringStateChanged, pc,
                     [this](IceGatheringState state) {
                         // Copied for the same reason as above: setHandlers() or close() called
                         // from within the handler replaces the function that is running.
                         if (const auto handler = m_handlers.iceGatheringStateChanged)
                             handler(toStack(state));
                     });
    QObject::connect(pc, &PeerConnection::iceCandidate, pc, [this](const IceCandidate &candidate) {
        // An empty candidate only marks the end; the gathering state reports that.
        const auto handler = m_handlers.iceCandidate;
        if (!candidate.candidate.isEmpty() && handler)
            handler(candidate.candidate.toStdString());
    });
    QObject::connect(pc, &PeerConnection::track, pc, [this](const TrackEvent &event) {
        // A track without a stream is not reported, as a unified-plan session ignores it.
        const auto handler = m_handlers.remoteStream;
        // Of several streams the first is reported. Each track event gets a fresh handle, so a
        // stream whose audio and video arrive as two events is reported twice, as two handles
        // around one stream; compare ids, not pointers.
        if (!event.streams.empty() && handler)
            handler(std::make_shared<WebRtcStreamHandle>(event.streams.front()));
    });
}

// Needed because of member order: m_handlers is destroyed before m_connection, so a signal sent
// while the connection is torn down would make the lambdas read a dead member.
WebRtcMediaSession::~WebRtcMediaSession()
{
    // The connection reports its last states while it is torn down; nobody listens by then.
    QObject::disconnect(m_connection.get(), nullptr, m_connection.get(), nullptr);
}

// Replaces the whole set: a handler left empty is skipped from then on, and states reported
// earlier are not replayed.
void WebRtcMediaSession::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

std::shared_ptr<talvenet::MediaStream>
WebRtcMediaSession::addLocalMedia(const QVariantMap &constraints)
{
    // The engine is held through a QPointer, which turns null when the engine is destroyed, so a
    // session that outlives it ends up here instead of at a dangling pointer.
    if (!m_engine)
        throw WebRtcError("the media engine is gone");
    // The probe name ties echo cancellation to the playback of this very connection. If opening a
    // device throws, no track has been added yet and the connection is unchanged.
    auto handle = std::make_shared<WebRtcStreamHandle>(
        m_engine->getUserMedia(constraints, m_connection->echoProbeName()));
    addLocalStream(handle);
    return handle;
}

bool WebRtcMediaSession::hasVideoInput() const
{
    if (!m_engine)
        throw WebRtcError("the media engine is gone");
    const MediaSettings settings = m_engine->settings();
    // Either setting guarantees a picture: the test source is used outright, or it steps in when
    // no camera is found. The device list need not be read then.
    if (settings.testVideoInput || settings.testSourcesWhenNoDevice)
        return true;
    const QList<MediaDevice> devices = m_engine->enumerateDevices();
    return std::any_of(devices.begin(), devices.end(), [](const MediaDevice &device) {
        return device.kind == QLatin1String("videoinput");
    });
}

void WebRtcMediaSession::addLocalStream(const std::shared_ptr<talvenet::MediaStream> &stream)
{
    // The cast gives null for a null stream as well as for a foreign one, so both end in the
    // exception.
    const auto *handle = dynamic_cast<const WebRtcStreamHandle *>(stream.get());
    if (!handle)
        throw WebRtcError("the stream was not made by this media engine");
    // All tracks go in under one stream id, which keeps the microphone and camera of a call
    // together as a single stream.
    for (const MediaStreamTrackPtr &track : handle->stream()->tracks())
        m_connection->addTrack(track, {handle->stream()->id()});
}

// The constraints come by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the caller has moved on.
QCoro::Task<talvenet::SessionDescription> WebRtcMediaSession::createOffer(QVariantMap constraints)
{
    co_return toStack(
        co_await m_connection->createOffer(OfferOptions::fromConstraints(constraints)));
}

// The constraints are ignored: the answer is made from the connection's state alone.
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

// The rewrite is done afresh at each call and is not stored, so the text the stack sends can
// differ from the one the connection holds. Empty until a local description is set.
std::optional<talvenet::SessionDescription> WebRtcMediaSession::localDescription() const
{
    const std::optional<SessionDescription> local = m_connection->localDescription();
    if (!local)
        return std::nullopt;
    // SIP peers do not trickle: the description carries its default candidates.
    return toStack(SessionDescription{local->type, finalizeSdpForSip(local->sdp)});
}

talvenet::SignalingState WebRtcMediaSession::signalingState() const
{
    return toStack(m_connection->signalingState());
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
    // Covers audio and video alike, so it also overrides a direction set by holdOfferedVideo() or
    // sendOnOfferedVideo(): the last call wins. Stopped transceivers are left out, as they cannot
    // be revived.
    for (RtpTransceiver *transceiver : m_connection->transceivers()) {
        if (!transceiver->stopped())
            transceiver->setDirection(toEngine(direction));
    }
}

// Owned by the session and non-null even when no tone can be sent; canInsertDtmf() answers that.
talvenet::MediaDtmfSender *WebRtcMediaSession::dtmfSender()
{
    return m_dtmf.get();
}

void WebRtcMediaSession::close()
{
    // The session closing its media wants no reports of it: a handler run from inside close()
    // could release the last reference to this very connection.
    m_handlers = {};
    // The connection is closed but not released, so the state getters still have an object to ask
    // until the session is destroyed.
    m_connection->close();
}

WebRtcMediaSessionFactory::WebRtcMediaSessionFactory(WebRtcEngine *engine)
    : m_engine(engine)
{}

std::shared_ptr<talvenet::MediaSession>
WebRtcMediaSessionFactory::create(const QVariantMap &pcConfig, const QVariantMap &)
{
    if (!m_engine)
        throw WebRtcError("the media engine is gone");
    PeerConnectionConfig config = PeerConnectionConfig::fromMap(pcConfig);
    // The factory's flag can add the restriction but not lift it: a config that asks for loopback
    // stays so when the flag is false.
    config.loopbackOnly = config.loopbackOnly || m_loopbackOnly;
    return std::make_shared<WebRtcMediaSession>(m_engine, m_engine->createPeerConnection(config));
}

void installSipMedia(talvenet::UA &ua, WebRtcEngine *engine, bool loopbackOnly)
{
    auto factory = std::make_shared<WebRtcMediaSessionFactory>(engine);
    factory->setLoopbackOnly(loopbackOnly);
    ua.setMediaSessionFactory(std::move(factory));
    // The reader is set for the stack as a whole, not for this user agent; installing media for a
    // second one sets the same function again.
    talvenet::setSdpReader(&readSdpForSessions);
}

// --- the video side ---------------------------------------------------------------------------

namespace {

// The first video transceiver the peer's offer made that is still in use. One whose m-line the
// peer has since refused (its earlier video, withdrawn) is over too, though it stays inactive
// rather than stopped: a second video offer comes on a new m-line.
RtpTransceiver *offeredVideo(const PeerConnection &connection)
{
    // With audio on mid 0, a refused video on mid 1 and a newer video on mid 2, the loop passes
    // over the first two and returns the third. A video transceiver without a mid has no m-line
    // yet, such as one just added from this side.
    for (RtpTransceiver *transceiver : connection.transceivers()) {
        if (transceiver->kind() != MediaKind::video || transceiver->mid().isEmpty())
            continue;
        if (transceiver->currentDirection() == TransceiverDirection::stopped ||
            transceiver->stopped() || transceiver->remoteRejected())
            continue;
        return transceiver;
    }
    return nullptr;
}

} // namespace

// Null for a null session or one of another kind, so callers have to check before using the video
// side.
VideoMediaSession *VideoMediaSession::of(talvenet::MediaSession *media)
{
    return dynamic_cast<WebRtcMediaSession *>(media);
}

// Adds the video tracks alone; audio in the same stream is left out, unlike in addLocalStream().
// The stream must not be null.
void WebRtcMediaSession::addCamera(const MediaStreamPtr &camera)
{
    for (const MediaStreamTrackPtr &track : camera->videoTracks())
        m_connection->addTrack(track, {camera->id()});
}

void WebRtcMediaSession::stopVideo()
{
    // Wider than offeredVideo(): video that has no mid yet is stopped too. The checks keep a
    // transceiver that is already over from being stopped again.
    for (RtpTransceiver *transceiver : m_connection->transceivers()) {
        if (transceiver->kind() == MediaKind::video && !transceiver->stopped() &&
            transceiver->currentDirection() != TransceiverDirection::stopped)
            transceiver->stop();
    }
}

// The peer's text as the connection holds it, without the rewriting that localDescription() does.
std::optional<QString> WebRtcMediaSession::remoteSdp() const
{
    if (const std::optional<SessionDescription> remote = m_connection->remoteDescription())
        return remote->sdp;
    return std::nullopt;
}

bool WebRtcMediaSession::hasOfferedVideo() const
{
    return offeredVideo(*m_connection) != nullptr;
}

// Changes the direction and leaves the sender's track in place, whereas stopSendingOfferedVideo()
// detaches it too.
bool WebRtcMediaSession::holdOfferedVideo()
{
    RtpTransceiver *transceiver = offeredVideo(*m_connection);
    if (!transceiver)
        return false;
    transceiver->setDirection(TransceiverDirection::inactive);
    return true;
}

bool WebRtcMediaSession::sendOnOfferedVideo(const MediaStreamTrackPtr &camera)
{
    RtpTransceiver *transceiver = offeredVideo(*m_connection);
    if (!transceiver)
        return false;
    // Puts the camera on the m-line the peer offered, where addTrack() might open another. The
    // track goes in before the direction changes, so the transceiver is not set to send while it
    // still has none.
    transceiver->sender()->replaceTrack(camera);
    transceiver->setDirection(TransceiverDirection::sendrecv);
    return true;
}

bool WebRtcMediaSession::stopSendingOfferedVideo()
{
    RtpTransceiver *transceiver = offeredVideo(*m_connection);
    if (!transceiver)
        return false;
    // Detaches the camera from the sender; nothing here stops the track itself, so whoever opened
    // it still has to.
    transceiver->sender()->replaceTrack(nullptr);
    transceiver->setDirection(TransceiverDirection::inactive);
    return true;
}

// Independent of setHandlers(), so close() does not drop it. Without a context it ends when the
// session is destroyed; with one it lasts until the context or the connection goes, or the caller
// disconnects the returned handle.
QMetaObject::Connection WebRtcMediaSession::onRemoteTrack(QObject *context, TrackHandler handler)
{
    return QObject::connect(m_connection.get(), &PeerConnection::track,
                            context ? context : m_connection.get(),
                            [handler = std::move(handler)](const TrackEvent &event) {
                                // Unlike the remoteStream handler, this one also hears of tracks
                                // that belong to no stream; the list is empty then.
                                if (event.track)
                                    handler(event.track, event.streams);
                            });
}

QCoro::Task<RtcStatsReport> WebRtcMediaSession::stats()
{
    // The connection answers the read itself: one still out when it closes completes empty.
    return m_connection->getStats();
}

} // namespace halvestra::webrtc
