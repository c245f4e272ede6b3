#include "features/phone/silent_leg.h"

#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/rtc_session/rtc_session.h"

namespace halvestra {

namespace {

void silenceArrivingTracks(talvenet::MediaSession *media)
{
    auto *session = dynamic_cast<webrtc::WebRtcMediaSession *>(media);
    if (!session || !session->connection())
        return;
    // Connected after the session's own handler, so the track is disabled as it is reported.
    QObject::connect(session->connection(), &webrtc::PeerConnection::track, session->connection(),
                     [](const webrtc::TrackEvent &event) {
                         if (event.track && event.track->kind() == webrtc::MediaKind::audio)
                             event.track->setEnabled(false);
                     });
}

} // namespace

void silenceSession(talvenet::RTCSession &session, const talvenet::Listener &listener)
{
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
