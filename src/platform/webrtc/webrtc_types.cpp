/*
 * Translates the engine's enums to and from their wire strings, works out media directions, and
 * turns ICE server settings into the forms the engine takes. The functions share no state, and the
 * parsers report text they don't know through an empty optional instead of throwing. Both URI
 * builders go through parseIceUrl and return an empty string when it refuses the URL.
 * PeerConnectionConfig::fromMap does not parse URLs at all, so a malformed one stays in the
 * configuration and shows only when a URI is built from it.
 */
#include "platform/webrtc/webrtc_types.h"

#include <QUrl>

namespace halvestra::webrtc {

QString toWire(SdpType type)
{
    return type == SdpType::offer ? QStringLiteral("offer") : QStringLiteral("answer");
}

// The match is exact and case-sensitive. "pranswer" and "rollback" also give nullopt, because
// SdpType has no value for them.
std::optional<SdpType> parseSdpType(const QString &text)
{
    if (text == QLatin1String("offer"))
        return SdpType::offer;
    if (text == QLatin1String("answer"))
        return SdpType::answer;
    return std::nullopt;
}

QString toWire(SignalingState state)
{
    switch (state) {
    case SignalingState::stable:
        return QStringLiteral("stable");
    case SignalingState::haveLocalOffer:
        return QStringLiteral("have-local-offer");
    case SignalingState::haveRemoteOffer:
        return QStringLiteral("have-remote-offer");
    case SignalingState::haveLocalPranswer:
        return QStringLiteral("have-local-pranswer");
    case SignalingState::haveRemotePranswer:
        return QStringLiteral("have-remote-pranswer");
    // closed leaves the switch for the return below it, which also catches a value without a case:
    // a new enumerator would go out as "closed" until it gets its own. The other state switches
    // end the same way.
    case SignalingState::closed:
        break;
    }
    return QStringLiteral("closed");
}

QString toWire(IceConnectionState state)
{
    switch (state) {
    case IceConnectionState::newState:
        return QStringLiteral("new");
    case IceConnectionState::checking:
        return QStringLiteral("checking");
    case IceConnectionState::connected:
        return QStringLiteral("connected");
    case IceConnectionState::completed:
        return QStringLiteral("completed");
    case IceConnectionState::failed:
        return QStringLiteral("failed");
    case IceConnectionState::disconnected:
        return QStringLiteral("disconnected");
    case IceConnectionState::closed:
        break;
    }
    return QStringLiteral("closed");
}

QString toWire(IceGatheringState state)
{
    switch (state) {
    case IceGatheringState::newState:
        return QStringLiteral("new");
    case IceGatheringState::gathering:
        return QStringLiteral("gathering");
    case IceGatheringState::complete:
        break;
    }
    return QStringLiteral("complete");
}

QString toWire(PeerConnectionState state)
{
    switch (state) {
    case PeerConnectionState::newState:
        return QStringLiteral("new");
    case PeerConnectionState::connecting:
        return QStringLiteral("connecting");
    case PeerConnectionState::connected:
        return QStringLiteral("connected");
    case PeerConnectionState::disconnected:
        return QStringLiteral("disconnected");
    case PeerConnectionState::failed:
        return QStringLiteral("failed");
    case PeerConnectionState::closed:
        break;
    }
    return QStringLiteral("closed");
}

QString toWire(TransceiverDirection direction)
{
    switch (direction) {
    case TransceiverDirection::sendrecv:
        return QStringLiteral("sendrecv");
    case TransceiverDirection::sendonly:
        return QStringLiteral("sendonly");
    case TransceiverDirection::recvonly:
        return QStringLiteral("recvonly");
    case TransceiverDirection::inactive:
        return QStringLiteral("inactive");
    case TransceiverDirection::stopped:
        break;
    }
    return QStringLiteral("stopped");
}

// Compares the text with what toWire gives for each direction, so the spellings live in one place.
// A new enumerator must be added to this list as well, or it can be written but not read back.
std::optional<TransceiverDirection> parseTransceiverDirection(const QString &text)
{
    for (auto d : {TransceiverDirection::sendrecv, TransceiverDirection::sendonly,
                   TransceiverDirection::recvonly, TransceiverDirection::inactive,
                   TransceiverDirection::stopped}) {
        if (toWire(d) == text)
            return d;
    }
    return std::nullopt;
}

bool sends(TransceiverDirection direction)
{
    return direction == TransceiverDirection::sendrecv ||
           direction == TransceiverDirection::sendonly;
}

bool receives(TransceiverDirection direction)
{
    return direction == TransceiverDirection::sendrecv ||
           direction == TransceiverDirection::recvonly;
}

// Only the one-way directions swap; sendrecv, inactive and stopped read the same from both ends.
TransceiverDirection reversed(TransceiverDirection direction)
{
    switch (direction) {
    case TransceiverDirection::sendonly:
        return TransceiverDirection::recvonly;
    case TransceiverDirection::recvonly:
        return TransceiverDirection::sendonly;
    default:
        return direction;
    }
}

TransceiverDirection answerDirection(TransceiverDirection local, TransceiverDirection offered)
{
    // A stopped side gives inactive, not stopped. sends and receives are both false for stopped,
    // so the flags below would lead to the same result.
    if (local == TransceiverDirection::stopped || offered == TransceiverDirection::stopped)
        return TransceiverDirection::inactive;
    // Each flag needs one side to send and the other to receive. With local sendrecv and offered
    // sendonly, send is false because the offerer does not receive, recv is true, and the answer
    // is recvonly.
    const bool send = sends(local) && receives(offered);
    const bool recv = receives(local) && sends(offered);
    if (send && recv)
        return TransceiverDirection::sendrecv;
    if (send)
        return TransceiverDirection::sendonly;
    if (recv)
        return TransceiverDirection::recvonly;
    return TransceiverDirection::inactive;
}

QString toWire(MediaKind kind)
{
    return kind == MediaKind::audio ? QStringLiteral("audio") : QStringLiteral("video");
}

// Other section kinds, such as "application" for data channels, give nullopt.
std::optional<MediaKind> parseMediaKind(const QString &text)
{
    if (text == QLatin1String("audio"))
        return MediaKind::audio;
    if (text == QLatin1String("video"))
        return MediaKind::video;
    return std::nullopt;
}

namespace {

// "stun:host:port" / "turns:host?transport=tcp" -> scheme, host and port.
struct ParsedIceUrl
{
    QString scheme;
    QString host;
    int port = 0;
};

// "turns:host?transport=tcp" gives scheme "turns", host "host" and port 5349; "TURN:[::1]:5000"
// gives "turn", "[::1]" and 5000. The scheme is lowercased but not checked here, so callers must
// compare it themselves.
std::optional<ParsedIceUrl> parseIceUrl(const QString &url)
{
    const int colon = url.indexOf(QLatin1Char(':'));
    // Refuses text with no colon (-1) as well as an empty scheme (0).
    if (colon <= 0)
        return std::nullopt;
    ParsedIceUrl parsed;
    parsed.scheme = url.left(colon).toLower();
    QString rest = url.mid(colon + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    // The query has to go before the port is read: "3478?transport=udp" is not a number, so the
    // URL would be refused.
    rest = rest.section(QLatin1Char('?'), 0, 0);
    if (rest.isEmpty())
        return std::nullopt;
    const bool secure =
        parsed.scheme == QLatin1String("turns") || parsed.scheme == QLatin1String("stuns");
    // The standard ports for TLS and for plain STUN and TURN, used when the URL names none.
    parsed.port = secure ? 5349 : 3478;
    // An IPv6 address has colons of its own, so the port is looked for only after the closing
    // bracket. The brackets stay in the host, which lets the builders append ":port" without
    // ambiguity.
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        parsed.host = rest.left(close + 1);
        rest = rest.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            parsed.port = rest.mid(1).toInt();
    } else {
        const int portColon = rest.lastIndexOf(QLatin1Char(':'));
        if (portColon >= 0) {
            parsed.host = rest.left(portColon);
            parsed.port = rest.mid(portColon + 1).toInt();
        } else {
            parsed.host = rest;
        }
    }
    // toInt yields 0 for text that is not a number, so "host:" and "host:abc" are refused here
    // together with ports out of range.
    if (parsed.host.isEmpty() || parsed.port <= 0 || parsed.port > 65535)
        return std::nullopt;
    return parsed;
}

} // namespace

QString stunServerUri(const QString &url)
{
    const auto parsed = parseIceUrl(url.trimmed());
    if (!parsed || parsed->scheme != QLatin1String("stun"))
        return {};
    return QStringLiteral("stun://") + parsed->host + QLatin1Char(':') +
           QString::number(parsed->port);
}

QString turnServerUri(const QString &url, const QString &username, const QString &credential)
{
    const auto parsed = parseIceUrl(url.trimmed());
    if (!parsed ||
        (parsed->scheme != QLatin1String("turn") && parsed->scheme != QLatin1String("turns")))
        return {};
    // Credentials go inside the URI, so ':' '@' and '/' in them must be escaped.
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(username));
    const QString pass = QString::fromLatin1(QUrl::toPercentEncoding(credential));
    // Concatenated, not QString::arg: an escaped credential holds "%3A"-like sequences.
    return parsed->scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass +
           QLatin1Char('@') + parsed->host + QLatin1Char(':') + QString::number(parsed->port);
}

// Starts from the defaults and overwrites only what the map sets to a known value.
// gatheringTimeout and loopbackOnly are not read from the map, so a caller sets them on the
// result.
PeerConnectionConfig PeerConnectionConfig::fromMap(const QVariantMap &map)
{
    PeerConnectionConfig config;
    const QVariant servers = map.value(QStringLiteral("iceServers"));
    for (const QVariant &entry : servers.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap server = entry.toMap();
        IceServer ice;
        // "url" is used only when the key "urls" is absent; an empty "urls" does not fall back to
        // it.
        const QVariant urls =
            server.value(QStringLiteral("urls"), server.value(QStringLiteral("url")));
        if (urls.typeId() == QMetaType::QString)
            ice.urls = QStringList{urls.toString()};
        else
            ice.urls = urls.toStringList();
        // A null QString compares equal to an empty one, so this drops all empty entries. It must
        // come before the check below, which then skips servers left with no URL.
        ice.urls.removeAll(QString());
        if (ice.urls.isEmpty())
            continue;
        ice.username = server.value(QStringLiteral("username")).toString();
        ice.credential = server.value(QStringLiteral("credential")).toString();
        config.iceServers.append(ice);
    }
    if (map.value(QStringLiteral("iceTransportPolicy")).toString() == QLatin1String("relay"))
        config.iceTransportPolicy = IceTransportPolicy::relay;
    // A missing or unknown policy keeps the default, which is why "max-compat" needs no branch.
    const QString bundle = map.value(QStringLiteral("bundlePolicy")).toString();
    if (bundle == QLatin1String("balanced"))
        config.bundlePolicy = BundlePolicy::balanced;
    else if (bundle == QLatin1String("max-bundle"))
        config.bundlePolicy = BundlePolicy::maxBundle;
    return config;
}

} // namespace halvestra::webrtc
