#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace halvestra::webrtc {

// A failure reported by the media engine (a refused description, a missing element, a closed
// connection). The text is the engine's own explanation.
class WebRtcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class SdpType { offer, answer };
QString toWire(SdpType type);
std::optional<SdpType> parseSdpType(const QString &text);

struct SessionDescription
{
    SdpType type = SdpType::offer;
    QString sdp;
    bool operator==(const SessionDescription &) const = default;
};

// One trickled candidate. An empty `candidate` marks the end of candidates.
struct IceCandidate
{
    QString candidate;
    QString sdpMid;
    int sdpMLineIndex = 0;
    bool operator==(const IceCandidate &) const = default;
};

enum class SignalingState {
    stable,
    haveLocalOffer,
    haveRemoteOffer,
    haveLocalPranswer,
    haveRemotePranswer,
    closed
};
QString toWire(SignalingState state);

enum class IceConnectionState {
    newState,
    checking,
    connected,
    completed,
    failed,
    disconnected,
    closed
};
QString toWire(IceConnectionState state);

enum class IceGatheringState { newState, gathering, complete };
QString toWire(IceGatheringState state);

enum class PeerConnectionState { newState, connecting, connected, disconnected, failed, closed };
QString toWire(PeerConnectionState state);

enum class TransceiverDirection { sendrecv, sendonly, recvonly, inactive, stopped };
QString toWire(TransceiverDirection direction);
std::optional<TransceiverDirection> parseTransceiverDirection(const QString &text);
bool sends(TransceiverDirection direction);
bool receives(TransceiverDirection direction);
// The direction the other side sees (sendonly <-> recvonly).
TransceiverDirection reversed(TransceiverDirection direction);
// What both sides allow: the answer to `offered` from a side that wants `local`.
TransceiverDirection answerDirection(TransceiverDirection local, TransceiverDirection offered);

enum class MediaKind { audio, video };
QString toWire(MediaKind kind);
std::optional<MediaKind> parseMediaKind(const QString &text);

enum class IceTransportPolicy { all, relay };
enum class BundlePolicy { balanced, maxCompat, maxBundle };

struct IceServer
{
    QStringList urls;
    QString username;
    QString credential;
    bool operator==(const IceServer &) const = default;
};

struct PeerConnectionConfig
{
    QList<IceServer> iceServers;
    IceTransportPolicy iceTransportPolicy = IceTransportPolicy::all;
    // max-compat keeps every m-line on its own port 9 with one BUNDLE group: a PBX that does not
    // know BUNDLE still reads every section as offered.
    BundlePolicy bundlePolicy = BundlePolicy::maxCompat;
    // Longest wait for candidate gathering; after it the gathered candidates are all there is.
    std::chrono::milliseconds gatheringTimeout{3000};
    // Test only: gather and accept nothing but 127.0.0.1, which the ICE agent skips otherwise.
    bool loopbackOnly = false;

    // Reads the configuration map of a call ("iceServers", "iceTransportPolicy", ...); keys the
    // engine has no use for ("sdpSemantics", "tcpCandidatePolicy", "iceCandidatePoolSize") are
    // accepted and ignored. Malformed server entries are skipped.
    static PeerConnectionConfig fromMap(const QVariantMap &map);
};

// The webrtcbin form of one ICE server: "stun://host:port" or "turn(s)://user:pass@host:port"
// with user and password percent-encoded. Empty when the URL is not a STUN or TURN URL.
QString stunServerUri(const QString &url);
QString turnServerUri(const QString &url, const QString &username, const QString &credential);

// One entry of a statistics report, with the standard names ("inbound-rtp", "packetsReceived",
// "bytesReceived", "framesDecoded", "kind").
struct RtcStats
{
    QString id;
    QString type;
    QVariantMap values;
};
using RtcStatsReport = QList<RtcStats>;

} // namespace halvestra::webrtc
