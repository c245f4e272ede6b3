#pragma once

#include "platform/webrtc/webrtc_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvestra::webrtc {

// A session description kept as lines: enough structure for the rewrites the engine makes and
// nothing more, so every line it does not touch goes back out unchanged.
struct SdpMedia
{
    QStringList lines; // lines[0] is the "m=" line

    QString kind() const;
    int port() const;
    void setPort(int port);
    QStringList formats() const;
    void setFormats(const QStringList &formats);
    QString attribute(const QString &name) const; // value of the first "a=name:value" / "a=name"
    bool hasAttribute(const QString &name) const;
    void removeAttributes(const QString &name);
    void addAttribute(const QString &line); // kept before the candidate lines
    std::optional<TransceiverDirection> direction() const;
    void setDirection(TransceiverDirection direction);
};

struct SdpDocument
{
    QStringList session;
    QList<SdpMedia> media;

    static SdpDocument parse(const QString &text);
    QString toString() const;
    std::optional<TransceiverDirection> sessionDirection() const;
    // The media's own direction, else the session's, else sendrecv.
    TransceiverDirection effectiveDirection(int index) const;
};

struct TelephoneEvent
{
    int payloadType = 101;
    int clockRate = 8000;
    bool operator==(const TelephoneEvent &) const = default;
};

// The telephone-event format of a media section; with several, the one whose rate is
// `preferredRate` (the audio codec's, so event timestamps run on the same clock).
std::optional<TelephoneEvent> telephoneEventOf(const SdpMedia &media, int preferredRate);
// Adds "telephone-event/rate" with "0-15" on a payload type the section does not use yet.
TelephoneEvent addTelephoneEvent(SdpMedia &media, int clockRate, int wantedPayloadType = 101);
void removeFormat(SdpMedia &media, const QString &payloadType);

// What the remote description said about one m-line before it was made acceptable.
struct RemoteMedia
{
    QString kind;
    QString mid;
    int port = 0;
    TransceiverDirection direction = TransceiverDirection::sendrecv;
    std::optional<TelephoneEvent> telephoneEvent;
    // (payload type, "encoding/rate" in lower case) in the order offered.
    QList<QPair<int, QString>> codecs;
};

struct NormalizedRemote
{
    QString sdp;
    QList<RemoteMedia> media;
};

// Makes a remote description acceptable to webrtcbin, which refuses direction changes and needs
// ICE, DTLS and mid attributes on every m-line: directions become sendrecv (the real ones are
// returned for the engine to honour), rejected m-lines (port 0) get the transport attributes of
// the first live one, a missing mid is taken from `localMids` by position (else the position),
// and an "actpass" re-offer keeps the DTLS roles when this side already is "passive".
NormalizedRemote normalizeRemoteSdp(const QString &sdp, const QStringList &localMids,
                                    const QString &localSetupRole = {});

// When both sides offered at once: an answer to `pendingOffer` (this side's, as the engine wrote
// it) made of the other side's `crossingOffer`, so that the pending offer can be closed and the
// crossing one taken. Each m-line is answered by the crossing section at the same place, under
// this side's mid and with the DTLS role the other side already holds; empty when the two
// offers do not carry m-lines of the same kinds.
std::optional<QString> answerFromCrossingOffer(const QString &pendingOffer,
                                               const QString &crossingOffer);

// Prepares a local description for a SIP peer that does not trickle: each live m-line takes the
// connection address and port of its default candidate (relay, then server reflexive, then host;
// UDP first), the trickle option goes, and each m-line ends its candidates.
QString finalizeSdpForSip(const QString &sdp);

} // namespace halvestra::webrtc
