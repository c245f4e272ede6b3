#pragma once

#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/video_media_session.h"
#include "talvenet/rtc_session/media_session.h"

#include <QPointer>

#include <memory>

namespace talvenet {
class UA;
}

namespace halvestra::webrtc {

class PeerConnection;
class WebRtcEngine;

// A stream of the engine handed through the SIP stack; the app takes the engine's stream back
// out with stream().
class WebRtcStreamHandle final : public talvenet::MediaStream
{
public:
    explicit WebRtcStreamHandle(MediaStreamPtr stream)
        : m_stream(std::move(stream))
    {}
    std::string id() const override { return m_stream->id().toStdString(); }
    bool hasAudio() const override { return !m_stream->audioTracks().empty(); }
    bool hasVideo() const override { return !m_stream->videoTracks().empty(); }
    void removeAudioTracks() override;
    void removeVideoTracks() override;
    void setAudioEnabled(bool enabled) override;
    void setVideoEnabled(bool enabled) override;
    void stop() override { m_stream->stop(); }
    void addVideoTracksFrom(const talvenet::MediaStream &other) override;
    const MediaStreamPtr &stream() const { return m_stream; }

private:
    MediaStreamPtr m_stream;
};

// A call's media over one of our peer connections, as the SIP stack's call sessions use it, with
// its video side for the phone.
class WebRtcMediaSession final : public talvenet::MediaSession, public VideoMediaSession
{
public:
    WebRtcMediaSession(WebRtcEngine *engine, std::unique_ptr<PeerConnection> connection);
    ~WebRtcMediaSession() override;

    void setHandlers(Handlers handlers) override;
    std::shared_ptr<talvenet::MediaStream> addLocalMedia(const QVariantMap &constraints) override;
    bool hasVideoInput() const override;
    void addLocalStream(const std::shared_ptr<talvenet::MediaStream> &stream) override;
    QCoro::Task<talvenet::SessionDescription> createOffer(QVariantMap constraints) override;
    QCoro::Task<talvenet::SessionDescription> createAnswer(QVariantMap constraints) override;
    QCoro::Task<void> setLocalDescription(talvenet::SessionDescription description) override;
    QCoro::Task<void> setRemoteDescription(talvenet::SessionDescription description) override;
    std::optional<talvenet::SessionDescription> localDescription() const override;
    talvenet::SignalingState signalingState() const override;
    talvenet::IceGatheringState iceGatheringState() const override;
    talvenet::IceConnectionState iceConnectionState() const override;
    void setDirection(talvenet::MediaDirection direction) override;
    talvenet::MediaDtmfSender *dtmfSender() override;
    void close() override;

    void addCamera(const MediaStreamPtr &camera) override;
    void stopVideo() override;
    std::optional<QString> remoteSdp() const override;
    bool hasOfferedVideo() const override;
    bool holdOfferedVideo() override;
    bool sendOnOfferedVideo(const MediaStreamTrackPtr &camera) override;
    bool stopSendingOfferedVideo() override;
    QMetaObject::Connection onRemoteTrack(QObject *context, TrackHandler handler) override;
    QCoro::Task<RtcStatsReport> stats() override;

    PeerConnection *connection() const { return m_connection.get(); }

private:
    class Dtmf;

    QPointer<WebRtcEngine> m_engine;
    std::unique_ptr<PeerConnection> m_connection;
    Handlers m_handlers;
    std::unique_ptr<Dtmf> m_dtmf;
};

// The factory the app gives each user agent: peer connections and local media from its engine.
class WebRtcMediaSessionFactory final : public talvenet::MediaSessionFactory
{
public:
    explicit WebRtcMediaSessionFactory(WebRtcEngine *engine);
    std::shared_ptr<talvenet::MediaSession> create(const QVariantMap &pcConfig,
                                                   const QVariantMap &rtcConstraints) override;
    // Test only: calls gather and accept nothing but 127.0.0.1.
    void setLoopbackOnly(bool loopbackOnly) { m_loopbackOnly = loopbackOnly; }

private:
    QPointer<WebRtcEngine> m_engine;
    bool m_loopbackOnly = false;
};

// Makes the engine the media of the user agent's calls and the stack's SDP reader.
void installSipMedia(talvenet::UA &ua, WebRtcEngine *engine, bool loopbackOnly = false);

} // namespace halvestra::webrtc
