#pragma once

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/webrtc_types.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace halvestra::webrtc {

class DtmfSender;
class PeerConnection;
struct ReceivedMedia;
struct SenderBranch;

class RtpSender
{
public:
    MediaStreamTrackPtr track() const { return m_track; }
    // Swaps the media fed into this sender without renegotiation; null sends nothing.
    // A track of the other kind is refused with WebRtcError.
    void replaceTrack(const MediaStreamTrackPtr &track);
    // The RFC 4733 sender of an audio sender; null for video.
    DtmfSender *dtmf() const { return m_dtmf.get(); }

private:
    friend class PeerConnection;
    friend class RtpTransceiver;
    RtpSender() = default;
    MediaKind m_kind = MediaKind::audio;
    MediaStreamTrackPtr m_track;
    std::shared_ptr<SenderBranch> m_branch;
    std::unique_ptr<DtmfSender> m_dtmf;
};

class RtpReceiver
{
public:
    MediaStreamTrackPtr track() const { return m_track; }

private:
    friend class PeerConnection;
    MediaStreamTrackPtr m_track;
};

// One m-line. webrtcbin refuses to change a negotiated direction other than to inactive, so its
// own transceivers stay sendrecv; the direction asked for here is written into the descriptions
// this side gives out and enforced by not feeding the sender.
class RtpTransceiver
{
public:
    ~RtpTransceiver();
    MediaKind kind() const { return m_kind; }
    QString mid() const;
    TransceiverDirection direction() const
    {
        return m_stopped ? TransceiverDirection::stopped : m_direction;
    }
    void setDirection(TransceiverDirection direction);
    // The direction of the last completed offer/answer; empty before the first.
    std::optional<TransceiverDirection> currentDirection() const;
    // Stops for good: nothing is sent or played, and the m-line goes out with port 0.
    void stop();
    bool stopped() const { return m_stopped; }
    // The peer refused this m-line (port 0) in the last completed offer/answer.
    bool remoteRejected() const { return m_remoteRejected; }
    RtpSender *sender() const { return m_sender.get(); }
    RtpReceiver *receiver() const { return m_receiver.get(); }

private:
    friend class PeerConnection;
    RtpTransceiver() = default;
    void updateFlow();
    int mlineIndex() const;
    PeerConnection *m_pc = nullptr;
    GstRef<GstWebRTCRTPTransceiver> m_gst;
    MediaKind m_kind = MediaKind::audio;
    TransceiverDirection m_direction = TransceiverDirection::sendrecv;
    std::optional<TransceiverDirection> m_current;
    bool m_stopped = false;
    bool m_remoteRejected = false;
    std::unique_ptr<RtpSender> m_sender;
    std::unique_ptr<RtpReceiver> m_receiver;
};

struct TrackEvent
{
    MediaStreamTrackPtr track;
    RtpTransceiver *transceiver = nullptr;
    std::vector<MediaStreamPtr> streams;
};

struct OfferOptions
{
    // Without a transceiver of the kind, one that only receives is added first.
    bool offerToReceiveAudio = false;
    bool offerToReceiveVideo = false;
    static OfferOptions fromConstraints(const QVariantMap &constraints);
};

// A WebRTC peer connection over one GStreamer pipeline with webrtcbin. Every method, signal and
// returned object lives on the Qt thread; GStreamer's threads only post work to it.
class PeerConnection : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Where remote audio goes: "auto" (the system output), a device id, "none" or "capture"
        // (decoded samples through MediaStreamTrack::audioSamples).
        QString audioOutput = QStringLiteral("auto");
        // The audio codec of this side's offers: "opus", "pcmu" or "pcma". Answers send the
        // first codec of the offer that is one of these.
        QString audioCodec = QStringLiteral("opus");
        // The receive jitter buffer's latency, as MediaSettings::receiveLatencyMs.
        int receiveLatencyMs = 60;
    };

    explicit PeerConnection(const PeerConnectionConfig &config, QObject *parent = nullptr);
    PeerConnection(const PeerConnectionConfig &config, Options options, QObject *parent = nullptr);
    ~PeerConnection() override;

    const PeerConnectionConfig &configuration() const { return m_config; }
    // The echo probe on this connection's playback, for WebRtcEngine::getUserMedia; empty
    // without one.
    QString echoProbeName() const;

    // Adds a local track, reusing a transceiver of the same kind that has never sent.
    RtpSender *addTrack(const MediaStreamTrackPtr &track, const QStringList &streamIds = {});
    void removeTrack(RtpSender *sender);
    RtpTransceiver *addTransceiver(MediaKind kind,
                                   TransceiverDirection direction = TransceiverDirection::sendrecv);
    std::vector<RtpTransceiver *> transceivers() const;
    std::vector<RtpSender *> senders() const;

    QCoro::Task<SessionDescription> createOffer(OfferOptions options = {});
    QCoro::Task<SessionDescription> createAnswer();
    QCoro::Task<void> setLocalDescription(SessionDescription description);
    QCoro::Task<void> setRemoteDescription(SessionDescription description);
    void addIceCandidate(const IceCandidate &candidate);
    // Completes once gathering is complete or the configured cap has passed.
    QCoro::Task<void> waitForGathering();

    // The descriptions as the other side sees them: directions, telephone-event and stopped
    // m-lines written in, local candidates included.
    std::optional<SessionDescription> localDescription() const;
    std::optional<SessionDescription> remoteDescription() const;

    SignalingState signalingState() const { return m_signaling; }
    IceGatheringState iceGatheringState() const { return m_gathering; }
    IceConnectionState iceConnectionState() const { return m_ice; }
    PeerConnectionState connectionState() const { return m_connection; }

    QCoro::Task<RtcStatsReport> getStats();
    void close();

    // The negotiated telephone-event format of the audio m-line, if any.
    std::optional<TelephoneEvent> telephoneEvent() const { return m_telephoneEvent; }

    struct Private;

Q_SIGNALS:
    void iceCandidate(const halvestra::webrtc::IceCandidate &candidate);
    void iceGatheringStateChanged(halvestra::webrtc::IceGatheringState state);
    void iceConnectionStateChanged(halvestra::webrtc::IceConnectionState state);
    void connectionStateChanged(halvestra::webrtc::PeerConnectionState state);
    void signalingStateChanged(halvestra::webrtc::SignalingState state);
    void track(const halvestra::webrtc::TrackEvent &event);
    // An RFC 4733 event received from the other side (digit 0-15, duration in milliseconds),
    // reported once per event when its end arrives.
    void telephoneEventReceived(int event, int durationMs);
    // An element of the media path failed (the call's media may have stopped).
    void mediaError(const QString &text);

private:
    friend class RtpSender;
    friend class RtpTransceiver;
    friend class DtmfSender;
    void connectWebrtcSignals();
    void watchBus();
    RtpTransceiver *wrapTransceiver(GstWebRTCRTPTransceiver *gst, MediaKind kind);
    // Links a sender for the transceiver into `sink`.
    void attachSenderBranch(RtpTransceiver *transceiver, GstRef<GstPad> sink,
                            const RemoteMedia *offered);
    QCoro::Task<void> waitForSenderCaps();
    // A new pad for `mline`, or null when that m-line's pad exists.
    GstRef<GstPad> requestSinkPad(MediaKind kind, int mline);
    int nextFreeMline() const;
    void syncTransceivers();
    void coverOfferedMedia();
    RtpTransceiver *createTransceiver(MediaKind kind, TransceiverDirection direction);
    void materialize(RtpTransceiver *transceiver, int index, const RemoteMedia *offered = nullptr);
    void onPadAdded(GstPad *pad);
    // Whose m-line a received pad's media is; null when none can be told.
    RtpTransceiver *transceiverOfPad(GstPad *pad, const ReceivedMedia &media);
    // Decodes and plays what `pad` receives; the track it plays into.
    MediaStreamTrackPtr playReceived(GstPad *pad, const ReceivedMedia &media);
    void announceReceived(RtpTransceiver *owner, const MediaStreamTrackPtr &track);
    void onGatheringState();
    void onIceState();
    void onConnectionState();
    void onSignalingState();
    void onCandidate(int mline, const QString &candidate);
    void setGathering(IceGatheringState state);
    void reportDescribedCandidates();
    void releaseGatheringWaiters();
    QString wireForm(const QString &engineSdp, SdpType type, bool local) const;
    QString engineForm(const QString &wireSdp) const;
    void applyNegotiated();
    void sendOnOfferedPayloadTypes(const QString &wireOffer, const QString &engineOffer);
    QString pendingCandidatesInto(const QString &sdp) const;
    std::vector<RtpTransceiver *> orderedForSdp(const QString &sdp) const;

    PeerConnectionConfig m_config;
    Options m_options;
    std::unique_ptr<Private> d;
    std::vector<std::unique_ptr<RtpTransceiver>> m_transceivers;
    SignalingState m_signaling = SignalingState::stable;
    IceGatheringState m_gathering = IceGatheringState::newState;
    IceConnectionState m_ice = IceConnectionState::newState;
    PeerConnectionState m_connection = PeerConnectionState::newState;
    QTimer m_gatheringCap;
    std::optional<TelephoneEvent> m_telephoneEvent;
    std::optional<SessionDescription> m_localWire;
    std::optional<SessionDescription> m_remoteWire;
    QList<RemoteMedia> m_remoteMedia;
    QMap<int, QStringList> m_localCandidates; // by m-line, without "a="
    bool m_closed = false;
};

} // namespace halvestra::webrtc

Q_DECLARE_METATYPE(halvestra::webrtc::IceCandidate)
Q_DECLARE_METATYPE(halvestra::webrtc::TrackEvent)
