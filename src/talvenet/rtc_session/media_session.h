#pragma once

#include <QCoroTask>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The media seam of a call session: what an RTCSession asks of the WebRTC engine. The stack
// declares it and never includes the engine; the app hands the user agent a factory that the
// engine implements.
namespace talvenet {

enum class SdpType { offer, answer };
// "SdpType.offer"
std::string toString(SdpType type);

struct SessionDescription
{
    SdpType type = SdpType::offer;
    std::string sdp;
};

// The direction this side offers for its media: hold is sendonly (or inactive when the other
// side holds too), resume is sendrecv.
enum class MediaDirection { sendrecv, sendonly, recvonly, inactive };

enum class IceConnectionState {
    newState,
    checking,
    connected,
    completed,
    failed,
    disconnected,
    closed
};
enum class IceGatheringState { newState, gathering, complete };
enum class SignalingState { stable, haveLocalOffer, haveRemoteOffer, other, closed };

// A stream of the call's media (the local capture or a remote stream) as the session reports it
// to the layers above; only the engine knows what it holds.
class MediaStream
{
public:
    virtual ~MediaStream() = default;
    virtual std::string id() const = 0;
    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    // Takes the tracks of a kind out of the stream (an answer that must not send them).
    virtual void removeAudioTracks() = 0;
    virtual void removeVideoTracks() = 0;
    // Sends silence or black frames while disabled.
    virtual void setAudioEnabled(bool enabled) = 0;
    virtual void setVideoEnabled(bool enabled) = 0;
    // Ends the capture for good.
    virtual void stop() = 0;
    // The video tracks of a later capture of the same engine join this stream (video added to
    // a running call), so hold and close reach them too.
    virtual void addVideoTracksFrom(const MediaStream &other) = 0;
};

// Sends RFC 4733 telephone events in the call's audio.
class MediaDtmfSender
{
public:
    virtual ~MediaDtmfSender() = default;
    // True once the negotiated descriptions carry telephone-event.
    virtual bool canInsertDtmf() const = 0;
    // Queues tones (0-9, A-D, * and #; ',' pauses); false, queueing nothing, when it cannot.
    virtual bool insertDtmf(const std::string &tones, int durationMs, int interToneGapMs) = 0;
};

// One call's peer connection. Every call and every handler runs on the application's event
// loop; handlers may run while a description is being made.
class MediaSession
{
public:
    struct Handlers
    {
        std::function<void(IceConnectionState)> iceConnectionStateChanged = {};
        // Gathering is done when this reports complete (at the latest at the engine's cap).
        std::function<void(IceGatheringState)> iceGatheringStateChanged = {};
        // Each local candidate as it is found ("candidate:..." without "a=").
        std::function<void(const std::string &candidate)> iceCandidate = {};
        std::function<void(std::shared_ptr<MediaStream>)> remoteStream = {};
    };

    virtual ~MediaSession() = default;
    virtual void setHandlers(Handlers handlers) = 0;

    // Opens the microphone and/or camera the constraints ask for ({"audio": true, "video":
    // ...}) and sends it on this connection; throws with the engine's text when it cannot.
    virtual std::shared_ptr<MediaStream> addLocalMedia(const QVariantMap &constraints) = 0;
    // Whether a camera (or the engine's test video source) is there to send video; throws with
    // the engine's text when the devices cannot be listed.
    virtual bool hasVideoInput() const = 0;
    // Sends a stream the caller captured (one this engine made).
    virtual void addLocalStream(const std::shared_ptr<MediaStream> &stream) = 0;

    // The constraints are the call options' maps ("mandatory", "optional", "offerToReceiveAudio",
    // "IceRestart"); failures throw with the engine's text.
    virtual QCoro::Task<SessionDescription> createOffer(QVariantMap constraints) = 0;
    virtual QCoro::Task<SessionDescription> createAnswer(QVariantMap constraints) = 0;
    virtual QCoro::Task<void> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(SessionDescription description) = 0;
    // The local description as a SIP peer should see it, with the candidates gathered so far.
    virtual std::optional<SessionDescription> localDescription() const = 0;
    virtual SignalingState signalingState() const = 0;
    virtual IceGatheringState iceGatheringState() const = 0;
    virtual IceConnectionState iceConnectionState() const = 0;

    // The direction written into this side's next descriptions, for hold and resume.
    virtual void setDirection(MediaDirection direction) = 0;
    // The sender of the audio track; null without one.
    virtual MediaDtmfSender *dtmfSender() = 0;
    // Ends the media for good; later calls change nothing. Local streams are left to their
    // owner.
    virtual void close() = 0;
};

// Makes the media session of each call; one per user agent.
class MediaSessionFactory
{
public:
    virtual ~MediaSessionFactory() = default;
    // `pcConfig` is the call's peer-connection map ("iceServers", "iceTransportPolicy", ...);
    // `rtcConstraints` the call's connection constraints. Throws when no connection can be made.
    virtual std::shared_ptr<MediaSession> create(const QVariantMap &pcConfig,
                                                 const QVariantMap &rtcConstraints) = 0;
};

} // namespace talvenet
