#pragma once

#include "platform/webrtc/media_stream.h"
#include "talvenet/rtc_session/media_session.h"

#include <QPointer>

#include <memory>

namespace halvestra::webrtc {

class PeerConnection;
class WebRtcEngine;

// A call's media over one of our peer connections, as the SIP stack's call sessions use it.
class WebRtcMediaSession final : public talvenet::MediaSession
{
public:
    WebRtcMediaSession(std::unique_ptr<PeerConnection> connection, MediaStreamPtr local);
    ~WebRtcMediaSession() override;

    void setHandlers(Handlers handlers) override;
    QCoro::Task<talvenet::SessionDescription> createOffer(QVariantMap constraints) override;
    QCoro::Task<talvenet::SessionDescription> createAnswer(QVariantMap constraints) override;
    QCoro::Task<void> setLocalDescription(talvenet::SessionDescription description) override;
    QCoro::Task<void> setRemoteDescription(talvenet::SessionDescription description) override;
    std::optional<talvenet::SessionDescription> localDescription() const override;
    talvenet::IceGatheringState iceGatheringState() const override;
    talvenet::IceConnectionState iceConnectionState() const override;
    void setDirection(talvenet::MediaDirection direction) override;
    void setLocalAudioEnabled(bool enabled) override;
    void setLocalVideoEnabled(bool enabled) override;
    talvenet::MediaDtmfSender *dtmfSender() override;
    void close() override;

    PeerConnection *connection() const { return m_connection.get(); }
    MediaStreamPtr localStream() const { return m_local; }

private:
    class Dtmf;

    std::unique_ptr<PeerConnection> m_connection;
    MediaStreamPtr m_local;
    Handlers m_handlers;
    std::unique_ptr<Dtmf> m_dtmf;
};

// A remote stream handed up through the SIP stack; the app takes the engine's stream back out.
class WebRtcStreamHandle final : public talvenet::MediaStream
{
public:
    explicit WebRtcStreamHandle(MediaStreamPtr stream)
        : m_stream(std::move(stream))
    {}
    std::string id() const override { return m_stream->id().toStdString(); }
    const MediaStreamPtr &stream() const { return m_stream; }

private:
    MediaStreamPtr m_stream;
};

// The factory the app gives each user agent: peer connections and local media from one engine.
class WebRtcMediaSessionFactory final : public talvenet::MediaSessionFactory
{
public:
    explicit WebRtcMediaSessionFactory(WebRtcEngine *engine);
    std::unique_ptr<talvenet::MediaSession> create(const QVariantMap &pcConfig,
                                                   const QVariantMap &mediaConstraints) override;

private:
    QPointer<WebRtcEngine> m_engine;
};

} // namespace halvestra::webrtc
