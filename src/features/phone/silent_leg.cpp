/*
 * Switches off the audio a call receives by two routes: the streams its session reports, and the
 * tracks its peer connection receives. A connection that already exists is hooked at once;
 * otherwise the hook waits for the session to report one.
 */
#include "features/phone/silent_leg.h"

#include "platform/webrtc/video_media_session.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/rtc_session/rtc_session.h"

namespace halvestra {

namespace {

void silenceArrivingTracks(talvenet::MediaSession *media)
{
    // Without a video media session there is no track hook, and only the stream handler silences
    // the call.
    webrtc::VideoMediaSession *session = webrtc::VideoMediaSession::of(media);
    if (!session)
        return;
    // Connected after the session's own handler, so the track is disabled as it is reported.
    session->onRemoteTrack(nullptr, [](const webrtc::MediaStreamTrackPtr &track, const auto &) {
        if (track->kind() == webrtc::MediaKind::audio)
            track->setEnabled(false);
    });
}

} // namespace

void silenceSession(talvenet::RTCSession &session, const talvenet::Listener &listener)
{
    // A stream event may carry no stream.
    session.on<talvenet::EventStream>(listener, [](const talvenet::EventStream &event) {
        if (event.stream)
            event.stream->setAudioEnabled(false);
    });
    if (session.connection()) {
        silenceArrivingTracks(session.connection().get());
        return;
    }
    session.on<talvenet::EventPeerConnection>(listener,
                                              [](const talvenet::EventPeerConnection &event) {
                                                  silenceArrivingTracks(event.peerConnection.get());
                                              });
}

} // namespace halvestra
