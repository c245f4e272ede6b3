#pragma once

#include "features/phone/video_signal.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace halvestra {

namespace webrtc {
class MediaStream;
}

// The own or the remote stream of the call appeared, changed or went away.
struct VideoStreamsChanged
{
    QString callId;
    bool operator==(const VideoStreamsChanged &) const = default;
};

// The remote picture started (true) or stopped (false) arriving.
struct VideoRemotePicture
{
    QString callId;
    bool visible = false;
    bool operator==(const VideoRemotePicture &) const = default;
};

struct VideoSignalReceived
{
    QString callId;
    VideoSignal signal;
    bool operator==(const VideoSignalReceived &) const = default;
};

// The peer renegotiated the call without video after offering or sending it.
struct VideoWithdrawn
{
    QString callId;
    bool operator==(const VideoWithdrawn &) const = default;
};

// The peer offers video; its offer was answered with the video held inactive.
struct VideoOffered
{
    QString callId;
    bool operator==(const VideoOffered &) const = default;
};

using VideoEngineEvent = std::variant<VideoStreamsChanged, VideoRemotePicture, VideoSignalReceived,
                                      VideoWithdrawn, VideoOffered>;

QString callIdOf(const VideoEngineEvent &event);

// The own camera stream and the peer's video stream of a call; never both none.
struct VideoStreams
{
    std::shared_ptr<webrtc::MediaStream> local;
    std::shared_ptr<webrtc::MediaStream> remote;
    bool operator==(const VideoStreams &) const = default;
};

enum class VideoStartResult { started, noCamera, failed };

// The broadcast of video reports for all calls. Listeners are called after the step that caused
// a report, never inside it.
class VideoEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void send(const halvestra::VideoEngineEvent &event) { Q_EMIT reported(event); }

Q_SIGNALS:
    void reported(const halvestra::VideoEngineEvent &event);
};

// Video inside the calls of the phone engine, as the video controller drives it.
class VideoCallEngine
{
public:
    virtual ~VideoCallEngine();

    virtual VideoEvents &videoEvents() = 0;
    // The call id when exactly one call exists.
    virtual std::optional<QString> currentCallId() const = 0;
    // True when the phone was provisioned without ICE servers (it reaches the PBX directly),
    // and before the engine first started.
    virtual bool onCompanyNetwork() const = 0;
    // Opens the own camera and offers video to the peer.
    virtual QCoro::Task<VideoStartResult> requestVideo(QString callId) = 0;
    // Accepts the peer's pending video offer with the own camera.
    virtual QCoro::Task<VideoStartResult> acceptVideo(QString callId) = 0;
    // Stops video on the call, by this side's role.
    virtual QCoro::Task<void> endVideo(QString callId) = 0;
    virtual std::optional<VideoStreams> streams(const QString &callId) const = 0;
    // Fire and forget; a failure to send is swallowed.
    virtual void sendSignal(const QString &callId, const VideoSignal &signal) = 0;
    // Moves the own camera to the next camera.
    virtual QCoro::Task<void> switchCamera(QString callId) = 0;
    // Enables or disables the own video tracks without renegotiating.
    virtual void setCameraOn(const QString &callId, bool on) = 0;
};

} // namespace halvestra

Q_DECLARE_METATYPE(halvestra::VideoEngineEvent)
