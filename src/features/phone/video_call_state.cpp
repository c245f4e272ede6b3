/*
 * Gives the video enums their names, decides whether video may be requested, and builds the state
 * that follows the end of video. The state functions change nothing in place: toVoice returns a
 * new value for its caller to store.
 */
#include "features/phone/video_call_state.h"

namespace halvestra {

QString nameOf(VideoUnavailable reason)
{
    switch (reason) {
    case VideoUnavailable::external:
        return QStringLiteral("external");
    case VideoUnavailable::outsideNetwork:
        return QStringLiteral("outsideNetwork");
    case VideoUnavailable::peerWithoutVideo:
        return QStringLiteral("peerWithoutVideo");
    case VideoUnavailable::noCamera:
        return QStringLiteral("noCamera");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString nameOf(VideoNotice notice)
{
    switch (notice) {
    case VideoNotice::declined:
        return QStringLiteral("declined");
    case VideoNotice::peerOutsideNetwork:
        return QStringLiteral("peerOutsideNetwork");
    case VideoNotice::peerNoCamera:
        return QStringLiteral("peerNoCamera");
    case VideoNotice::askedOutsideNetwork:
        return QStringLiteral("askedOutsideNetwork");
    case VideoNotice::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

bool VideoCallState::canRequest() const
{
    return supported && callId && phase == VideoPhase::voice && !unavailable && !busy;
}

VideoCallState VideoCallState::toVoice(std::optional<VideoNotice> withNotice) const
{
    // Copying first keeps the call id, supported, unavailable and busy as they are.
    VideoCallState next = *this;
    next.phase = VideoPhase::voice;
    // Assigned even when none is passed, so an older notice is cleared.
    next.notice = withNotice;
    next.cameraOn = true;
    next.frontCamera = true;
    next.remoteCameraOn = true;
    next.weakLink = false;
    // Counts on from the current value, 4 to 5 for example; restarting could repeat a revision
    // that views already used as a key.
    next.streamsRevision = streamsRevision + 1;
    return next;
}

const Provider<VideoTimeouts> videoTimeoutsProvider([](Ref &) { return VideoTimeouts(); },
                                                    {false, "videoTimeouts"});

} // namespace halvestra
