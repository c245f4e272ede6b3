#pragma once

#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/webrtc_types.h"

#include <QCoroTask>
#include <QMetaObject>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace talvenet {
class MediaSession;
}

namespace halvestra::webrtc {

// The video side of a call's media, beside the seam the SIP stack uses: the phone adds the camera
// and takes the remote video through it without reaching into the engine's connection. The
// engine's media session of every call implements it.
class VideoMediaSession
{
public:
    // The video side of a call's media; null for media this engine did not make.
    static VideoMediaSession *of(talvenet::MediaSession *media);

    virtual ~VideoMediaSession() = default;

    // Sends the camera's video on a video m-line of its own in the next offer.
    virtual void addCamera(const MediaStreamPtr &camera) = 0;
    // Takes every video m-line out for good: they go out with port 0, read as withdrawn.
    virtual void stopVideo() = 0;

    // The peer's last description as it came; empty before one.
    virtual std::optional<QString> remoteSdp() const = 0;
    // Whether a video m-line the peer offered is still in use (its mid known, not refused).
    virtual bool hasOfferedVideo() const = 0;
    // That m-line holds still (inactive), sends `camera` both ways, or stops sending and holds.
    // False when there is none.
    virtual bool holdOfferedVideo() = 0;
    virtual bool sendOnOfferedVideo(const MediaStreamTrackPtr &camera) = 0;
    virtual bool stopSendingOfferedVideo() = 0;

    // Each track the peer's media brings, with the streams it comes in, while `context` lives
    // (without one, while the connection does).
    using TrackHandler =
        std::function<void(const MediaStreamTrackPtr &track, const std::vector<MediaStreamPtr> &)>;
    virtual QMetaObject::Connection onRemoteTrack(QObject *context, TrackHandler handler) = 0;
    // The connection's statistics; empty once it is closed.
    virtual QCoro::Task<RtcStatsReport> stats() = 0;
};

} // namespace halvestra::webrtc
