#pragma once

#include "features/phone/video_call_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvenet {
class MediaSession;
class RTCSession;
} // namespace talvenet

namespace halvestra {

namespace webrtc {
class VideoMediaSession;
class WebRtcEngine;
} // namespace webrtc

// Turns an established SIP voice call into a video call and back. Per call it owns the own
// camera stream, the remote video stream, this side's role in the video negotiation and a
// picture watch. The media change travels as re-INVITEs of the call; the peer's offers are
// intercepted through the session's in-dialog offer hook; video signals travel as in-dialog
// MESSAGEs. Reports go out on events() after the step that caused them.
class SipVideoSessions : public QObject
{
    Q_OBJECT
public:
    // At most this many re-offers are asked for, this far apart, while the session declines.
    static constexpr int kOfferAttempts = 40;
    static constexpr std::chrono::milliseconds kOfferRetry{200};
    static constexpr std::chrono::milliseconds kOfferWait{10000};
    static constexpr std::chrono::milliseconds kPicturePeriod{2000};
    // More frames than this decoded since the last tick: the picture arrives.
    static constexpr int kVisibleFrames = 3;

    explicit SipVideoSessions(QObject *parent = nullptr);
    ~SipVideoSessions() override;

    // Where the camera comes from; none: the camera never opens.
    void setMediaEngine(webrtc::WebRtcEngine *engine);

    VideoEvents &events() { return m_events; }

    // Registers a new call (before it rings or is answered) and takes over its in-dialog offers.
    void attach(const QString &callId, const std::shared_ptr<talvenet::RTCSession> &session);
    // Forgets an ended call and releases its media.
    void detach(const QString &callId);
    // Forgets every call (the engine stopped).
    void reset();
    bool isAttached(const QString &callId) const;

    // This side offers video with its camera.
    QCoro::Task<VideoStartResult> request(QString callId);
    // This side accepts the peer's pending offer with its camera.
    QCoro::Task<VideoStartResult> accept(QString callId);
    // This side stops video, by its role.
    QCoro::Task<void> end(QString callId);
    std::optional<VideoStreams> streams(const QString &callId) const;
    void sendSignal(const QString &callId, const VideoSignal &signal);
    // The body of an in-dialog MESSAGE of the call; nothing for a call that is not attached.
    void receiveMessage(const QString &callId, const QString &body);
    QCoro::Task<void> switchCamera(QString callId);
    void setCameraOn(const QString &callId, bool on);

    // Whether an SDP offers video: an m=video line with a port other than 0.
    static bool offersVideo(const std::optional<QString> &sdp);

    // The camera asked for: 640x480 at 30 frames at least, the front camera, no audio.
    static QVariantMap cameraConstraints();
    // Offer constraints after this side ended its own request: receive audio only.
    static QVariantMap audioOnlyOfferConstraints();

private:
    enum class Role { none, requester, peerPending, peer };
    struct VideoCall;

    VideoCall *find(const QString &callId) const;
    void watchTracks(const QString &callId, VideoCall &call);
    void followTracks(const QString &callId, VideoCall &call, webrtc::VideoMediaSession &media);
    void onOffer(const QString &callId, talvenet::MediaSession &media);
    // True once a re-offer of the call succeeded; false after the attempts or the wait ran out.
    QCoro::Task<bool> offer(QString callId, std::optional<QVariantMap> constraints);
    std::shared_ptr<webrtc::MediaStream> openCamera();
    void stopOwnVideo(VideoCall &call);
    void stopCamera(VideoCall &call);
    void watchPicture(const QString &callId, VideoCall &call);
    void stopWatching(VideoCall &call);
    QCoro::Task<void> checkPicture(QString callId, quint64 watch);
    void release(VideoCall &call);
    void later(VideoEngineEvent event);

    VideoEvents m_events;
    QPointer<webrtc::WebRtcEngine> m_media;
    std::map<QString, std::unique_ptr<VideoCall>> m_calls;
    // Numbers each picture watch, so a statistics read of an ended watch is dropped.
    quint64 m_watches = 0;
};

} // namespace halvestra
