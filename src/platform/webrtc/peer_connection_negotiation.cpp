/*
 * Runs the offer/answer exchange as coroutines over webrtcbin's promises and translates between
 * two forms of SDP. The engine form, which webrtcbin sees, has every m-line sendrecv and no
 * telephone-event; the wire form, which the peer sees, has the real directions, telephone-event
 * and port 0 for refused m-lines. Created descriptions go out through wireForm(), and local ones
 * come back in through engineForm(). Remote ones are normalized, and their m-lines are kept in
 * m_remoteMedia, which later answers depend on. Whichever side answers, applyNegotiated() then
 * settles directions, flow and the telephone-event format.
 */
#include "platform/webrtc/peer_connection_private.h"
#include "platform/webrtc/webrtcbin_promise.h"

#include <gst/sdp/sdp.h>

namespace halvestra::webrtc {

namespace {

// The caller owns the result and passes it to applyDescription(), which frees it. Everything but
// an offer is handed over as an answer.
GstWebRTCSessionDescription *toGst(const SessionDescription &description)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = description.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()),
                                     guint(text.size()), message) != GST_SDP_OK) {
        gst_sdp_message_free(message);
        throw WebRtcError("the session description cannot be read");
    }
    // The new description takes over the message, so it is freed separately only on the failure
    // path above.
    return gst_webrtc_session_description_new(
        description.type == SdpType::offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER,
        message);
}

} // namespace

OfferOptions OfferOptions::fromConstraints(const QVariantMap &constraints)
{
    OfferOptions options;
    // Names are compared without case, so OfferToReceiveAudio is understood as well as
    // offerToReceiveAudio.
    auto read = [&](const QVariantMap &map) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key().compare(QLatin1String("offerToReceiveAudio"), Qt::CaseInsensitive) == 0)
                options.offerToReceiveAudio = it.value().toBool();
            if (it.key().compare(QLatin1String("offerToReceiveVideo"), Qt::CaseInsensitive) == 0)
                options.offerToReceiveVideo = it.value().toBool();
        }
    };
    read(constraints);
    // The nested map is read second and wins: false at the top level with true under "mandatory"
    // gives true. Without that key the map is empty and changes nothing.
    read(constraints.value(QStringLiteral("mandatory")).toMap());
    return options;
}

// A null description gives an empty string. The description stays with the caller; only the text
// made by GStreamer is freed here.
QString sdpText(const GstWebRTCSessionDescription *description)
{
    if (!description || !description->sdp)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// Finds the owner of each m-line, by mid first, then by m-line index, and last by kind. The result
// has one entry per m-line, null where no transceiver fits, so callers have to check.
std::vector<RtpTransceiver *> PeerConnection::orderedForSdp(const QString &sdp) const
{
    const SdpDocument doc = SdpDocument::parse(sdp);
    std::vector<RtpTransceiver *> out(doc.media.size(), nullptr);
    for (int i = 0; i < doc.media.size(); ++i) {
        const QString mid = doc.media.at(i).attribute(QStringLiteral("mid"));
        for (const auto &t : m_transceivers) {
            if (!mid.isEmpty() && t->mid() == mid)
                out[i] = t.get();
        }
        if (!out[i]) {
            for (const auto &t : m_transceivers) {
                if (t->mlineIndex() == i)
                    out[i] = t.get();
            }
        }
    }
    // A fresh offer places unassociated transceivers in the order they were made.
    for (int i = 0; i < doc.media.size(); ++i) {
        if (out[i])
            continue;
        for (const auto &t : m_transceivers) {
            // Only transceivers with no m-line yet and not placed already qualify. With audio A,
            // audio B and video C made in that order, an offer of audio, video, audio gives A, C,
            // B.
            if (t->m_gst && std::find(out.begin(), out.end(), t.get()) == out.end() &&
                t->mlineIndex() < 0 && toWire(t->m_kind) == doc.media.at(i).kind()) {
                out[i] = t.get();
                break;
            }
        }
    }
    return out;
}

QString PeerConnection::wireForm(const QString &engineSdp, SdpType type, bool) const
{
    SdpDocument doc = SdpDocument::parse(engineSdp);
    const auto owners = orderedForSdp(engineSdp);
    for (int i = 0; i < doc.media.size(); ++i) {
        SdpMedia &m = doc.media[i];
        RtpTransceiver *t = owners.at(i);
        // An answer has its m-lines in the order of the offer, so the index alone finds the peer's
        // entry. For an offer the pointer stays null, and what the peer said earlier has no
        // influence.
        const RemoteMedia *remote =
            type == SdpType::answer && i < m_remoteMedia.size() ? &m_remoteMedia.at(i) : nullptr;
        // An m-line is refused when this side stopped it or when the peer offered it with port 0.
        // It keeps its place in the description, since later m-lines are matched by position.
        const bool rejected = (t && t->m_stopped) || (remote && remote->port == 0);
        if (rejected) {
            m.setPort(0);
            m.setDirection(TransceiverDirection::inactive);
            continue;
        }
        const TransceiverDirection local = t ? t->m_direction : TransceiverDirection::sendrecv;
        // An offer states this side's wish as it is; an answer has to fit that wish to the
        // direction the peer offered.
        m.setDirection(remote ? answerDirection(local, remote->direction) : local);
        if (m.kind() == QLatin1String("audio") && !telephoneEventOf(m, 48000)) {
            // An offer uses the clock rate of the sender's branch, or 48000 without one. An answer
            // repeats the peer's numbers, so an offered 101 at 8000 goes back as 101 at 8000, and
            // adds nothing when the peer offered none.
            if (!remote)
                addTelephoneEvent(m, t && t->m_sender->m_branch ? t->m_sender->m_branch->clockRate
                                                                : 48000);
            else if (remote->telephoneEvent)
                addTelephoneEvent(m, remote->telephoneEvent->clockRate,
                                  remote->telephoneEvent->payloadType);
        }
    }
    return doc.toString();
}

// The reverse of wireForm(), for text about to be given to webrtcbin or matched against its
// m-lines.
QString PeerConnection::engineForm(const QString &wireSdp) const
{
    SdpDocument doc = SdpDocument::parse(wireSdp);
    for (SdpMedia &m : doc.media) {
        // webrtcbin never writes telephone-event itself; the engine adds it going out.
        while (auto event = telephoneEventOf(m, 48000))
            removeFormat(m, QString::number(event->payloadType));
        // Port 0 would make webrtcbin drop the m-line. Port 9 is the usual placeholder in WebRTC
        // descriptions, where ICE supplies the real address; the refusal is kept in the wire form
        // instead.
        if (m.port() == 0)
            m.setPort(9);
        m.setDirection(TransceiverDirection::sendrecv);
    }
    // Walks backwards so that a removal does not shift lines still to be visited. Each m-line has
    // its own direction by now, which leaves a session-wide one without a purpose.
    for (qsizetype i = doc.session.size() - 1; i >= 0; --i) {
        const QString line = doc.session.at(i);
        if (line == QLatin1String("a=sendonly") || line == QLatin1String("a=recvonly") ||
            line == QLatin1String("a=inactive"))
            doc.session.removeAt(i);
    }
    return doc.toString();
}

// Empty when no local offer is pending. The property read returns a copy, which is freed here.
QString PeerConnection::Private::pendingLocalOffer() const
{
    GstWebRTCSessionDescription *pending = nullptr;
    g_object_get(webrtc, "pending-local-description", &pending, nullptr);
    const QString text = sdpText(pending);
    if (pending)
        gst_webrtc_session_description_free(pending);
    return text;
}

// Returns at once with a completion that the reply settles later. The word in `what` serves as the
// end of the signal name, the field of the reply and part of the error text.
Completion<QString> PeerConnection::Private::createDescription(SdpType type)
{
    const QString what =
        type == SdpType::offer ? QStringLiteral("offer") : QStringLiteral("answer");
    Completion<QString> done;
    // Registers how to fail this wait, so that closing the connection wakes the coroutine with an
    // error even if webrtcbin never replies.
    track(done, [done] {
        done.fail(std::make_exception_ptr(WebRtcError("the peer connection is closed")));
    });
    const GstRef<GstPromise> promise = replyOnLoop(anchor, [done, what](const GstStructure *reply) {
        const QString error = replyError(reply);
        GstWebRTCSessionDescription *description = nullptr;
        if (error.isEmpty() && reply)
            gst_structure_get(reply, what.toUtf8().constData(), GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                              &description, nullptr);
        // One check covers a missing reply, a reported error and a reply without the field. With
        // no error text the message reads "cannot create an offer: no offer".
        if (!description) {
            done.fail(std::make_exception_ptr(WebRtcError(
                QString(QStringLiteral("cannot create an ") + what + QStringLiteral(": ") +
                        (error.isEmpty() ? QStringLiteral("no ") + what : error))
                    .toStdString())));
            return;
        }
        const QString text = sdpText(description);
        gst_webrtc_session_description_free(description);
        done.complete(text);
    });
    g_signal_emit_by_name(webrtc, ("create-" + what).toUtf8().constData(), nullptr, promise.get());
    return done;
}

// Takes ownership of the description and frees it right after the signal, as webrtcbin works on
// its own copy.
Completion<bool> PeerConnection::Private::applyDescription(const char *signal,
                                                           GstWebRTCSessionDescription *description)
{
    Completion<bool> done;
    track(done, [done] {
        done.fail(std::make_exception_ptr(WebRtcError("the peer connection is closed")));
    });
    const GstRef<GstPromise> promise = replyOnLoop(anchor, [done](const GstStructure *reply) {
        // Unlike in createDescription(), an absent reply means success here, because setting a
        // description has no result to hand back.
        const QString error = reply ? replyError(reply) : QString();
        if (!error.isEmpty())
            done.fail(std::make_exception_ptr(WebRtcError(error.toStdString())));
        else
            done.complete(true);
    });
    g_signal_emit_by_name(webrtc, signal, description, promise.get());
    gst_webrtc_session_description_free(description);
    return done;
}

QCoro::Task<SessionDescription> PeerConnection::createOffer(OfferOptions options)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    // Stopped transceivers do not count, so asking for audio after the only audio transceiver was
    // stopped adds a new one.
    auto hasKind = [this](MediaKind kind) {
        for (const auto &t : m_transceivers) {
            if (t->m_kind == kind && !t->m_stopped)
                return true;
        }
        return false;
    };
    if (options.offerToReceiveAudio && !hasKind(MediaKind::audio))
        addTransceiver(MediaKind::audio, TransceiverDirection::recvonly);
    if (options.offerToReceiveVideo && !hasKind(MediaKind::video))
        addTransceiver(MediaKind::video, TransceiverDirection::recvonly);
    for (const auto &t : m_transceivers)
        materialize(t.get(), -1);
    // The connection may be deleted while the coroutine is suspended. The guarded pointer is
    // tested before any member is touched after the wait.
    QPointer<PeerConnection> self(this);
    co_await waitForSenderCaps();
    if (!self || m_closed)
        throw WebRtcError("the peer connection is closed");

    const QString sdp = co_await d->createDescription(SdpType::offer);
    co_return SessionDescription{SdpType::offer, wireForm(sdp, SdpType::offer, true)};
}

QCoro::Task<SessionDescription> PeerConnection::createAnswer()
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    // m_signaling is brought up to date by setRemoteDescription(), so an answer can be created as
    // soon as that has completed.
    if (m_signaling != SignalingState::haveRemoteOffer)
        throw WebRtcError("there is no remote offer to answer");
    QPointer<PeerConnection> self(this);
    co_await waitForSenderCaps();
    if (!self || m_closed)
        throw WebRtcError("the peer connection is closed");
    const QString sdp = co_await d->createDescription(SdpType::answer);
    co_return SessionDescription{SdpType::answer, wireForm(sdp, SdpType::answer, true)};
}

QCoro::Task<void> PeerConnection::setLocalDescription(SessionDescription description)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    // The caller passes the wire form. An audio m-line marked recvonly with telephone-event
    // reaches webrtcbin as sendrecv without it.
    const QString engineSdp = engineForm(description.sdp);
    GstWebRTCSessionDescription *gst = toGst(SessionDescription{description.type, engineSdp});
    const Completion<bool> done = d->applyDescription("set-local-description", gst);
    QPointer<PeerConnection> self(this);
    co_await done;
    if (!self)
        co_return;
    // Reached only when webrtcbin accepted the description; a refusal is thrown from the wait
    // above and leaves the recorded state as it was.
    d->haveLocal = true;
    d->lastLocalType = description.type;
    // The DTLS role of the first m-line, needed to normalize later remote descriptions. Without
    // any m-line, value(0) yields an empty entry instead of failing.
    d->lastLocalSetup =
        SdpDocument::parse(engineSdp).media.value(0).attribute(QStringLiteral("setup"));
    syncTransceivers();
    // Written anew from the engine text and the transceivers, so a direction the caller edited by
    // hand in the description does not survive in localDescription().
    m_localWire = SessionDescription{description.type, wireForm(engineSdp, description.type, true)};
    onSignalingState();
    // A local answer ends the round. After a local offer the outcome is open until the remote
    // answer arrives.
    if (description.type == SdpType::answer)
        applyNegotiated();
    onGatheringState();
}

QCoro::Task<void> PeerConnection::setRemoteDescription(SessionDescription description)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    // The mids of this side's last description in m-line order, given to the normalizer; the list
    // is empty before the first local description.
    QStringList localMids;
    if (m_localWire) {
        for (const SdpMedia &m : SdpDocument::parse(m_localWire->sdp).media)
            localMids.append(m.attribute(QStringLiteral("mid")));
    }
    const NormalizedRemote normalized =
        normalizeRemoteSdp(description.sdp, localMids, d->lastLocalSetup);
    QPointer<PeerConnection> self(this);
    if (description.type == SdpType::offer && m_signaling == SignalingState::haveLocalOffer) {
        // Both sides offered at once and the other side's offer goes first. webrtcbin can
        // neither roll an offer back nor take an offer over one: this side's pending offer is
        // closed with the other side's, which carries the same m-lines, as its answer.
        const std::optional<QString> closing =
            answerFromCrossingOffer(d->pendingLocalOffer(), normalized.sdp);
        if (!closing)
            throw WebRtcError("an offer that crosses this side's own offer with other media "
                              "cannot be taken");
        // Taking this answer returns webrtcbin to the stable state, in which the peer's real offer
        // can then be applied below.
        const Completion<bool> closed = d->applyDescription(
            "set-remote-description", toGst(SessionDescription{SdpType::answer, *closing}));
        co_await closed;
        if (!self)
            co_return;
    }
    GstWebRTCSessionDescription *gst = toGst(SessionDescription{description.type, normalized.sdp});
    const Completion<bool> done = d->applyDescription("set-remote-description", gst);
    co_await done;
    if (!self)
        co_return;
    // Replaced only after webrtcbin accepted the description, so a failed call leaves the previous
    // round's data in place. The wire copy keeps the text as received, not the normalized one.
    m_remoteMedia = normalized.media;
    m_remoteWire = description;
    syncTransceivers();
    // Comes before the payload types are set, as those can only be written to senders of m-lines
    // that already have a transceiver.
    if (description.type == SdpType::offer)
        coverOfferedMedia();
    if (description.type == SdpType::offer)
        sendOnOfferedPayloadTypes(description.sdp, normalized.sdp);
    onSignalingState();
    if (description.type == SdpType::answer)
        applyNegotiated();
}

void PeerConnection::sendOnOfferedPayloadTypes(const QString &wireOffer, const QString &engineOffer)
{
    // Send on the payload types the other side offered, so the answer keeps its codecs.
    const SdpDocument doc = SdpDocument::parse(wireOffer);
    // Owners are looked up in the normalized text and used with the original text by index, which
    // relies on both having the same m-lines in the same order.
    const auto owners = orderedForSdp(engineOffer);
    for (int i = 0; i < doc.media.size() && i < int(owners.size()); ++i) {
        RtpTransceiver *t = owners.at(i);
        if (!t || !t->m_sender->m_branch || !t->m_sender->m_branch->payloader)
            continue;
        GstElement *payloader = t->m_sender->m_branch->payloader.get();
        const QString codec = t->m_kind == MediaKind::audio ? QStringLiteral("opus/48000")
                                                            : QStringLiteral("vp8/90000");
        for (const QString &line : doc.media.at(i).lines) {
            if (line.startsWith(QLatin1String("a=rtpmap:")) &&
                line.section(QLatin1Char(' '), 1).toLower().startsWith(codec)) {
                // "a=rtpmap:" is nine characters long, so "a=rtpmap:111 opus/48000/2" leaves "111
                // opus/48000/2", whose first field is 111. A number that cannot be read becomes 0
                // and is not applied.
                const int pt = line.mid(9).section(QLatin1Char(' '), 0, 0).toInt();
                guint current = 0;
                g_object_get(payloader, "pt", &current, nullptr);
                if (pt > 0 && guint(pt) != current)
                    g_object_set(payloader, "pt", guint(pt), nullptr);
                // The first matching format wins, even if the codec is listed again with other
                // parameters.
                break;
            }
        }
    }
}

void PeerConnection::applyNegotiated()
{
    // Tells which side answered in this round, and with that how the final direction is worked out
    // below.
    const bool weOffered = m_remoteWire && m_remoteWire->type == SdpType::answer;
    const auto owners = orderedForSdp(m_localWire ? engineForm(m_localWire->sdp) : QString());
    for (int i = 0; i < m_remoteMedia.size() && i < int(owners.size()); ++i) {
        RtpTransceiver *t = owners.at(i);
        if (!t)
            continue;
        const RemoteMedia &remote = m_remoteMedia.at(i);
        // Recomputed in every round, so an m-line refused earlier and accepted now loses the mark.
        t->m_remoteRejected = remote.port == 0;
        if (t->m_remoteRejected) {
            t->m_current = TransceiverDirection::inactive;
            if (t->m_receiver->track()) {
                t->m_receiver->track()->stop();
                d->leaveRemoteStreams(t->m_receiver->track());
            }
        } else if (weOffered) {
            // The peer's answer is final but written from its own point of view: its sendonly is
            // recvonly on this side.
            t->m_current = reversed(remote.direction);
        } else {
            // This side answered, so the same calculation as in wireForm() gives the direction the
            // peer was told.
            t->m_current = answerDirection(t->m_direction, remote.direction);
        }
        // Runs for refused m-lines too, so that their senders follow the new state.
        t->updateFlow();
    }
    // Cleared first, so a round without telephone-event does not keep the format of an earlier
    // one. The first accepted audio m-line that has one decides.
    m_telephoneEvent.reset();
    for (const RemoteMedia &remote : m_remoteMedia) {
        if (remote.kind == QLatin1String("audio") && remote.port != 0 && remote.telephoneEvent) {
            m_telephoneEvent = remote.telephoneEvent;
            break;
        }
    }
    // Payload type -1 tells the tap that no format was negotiated; the clock rate of 8000 is then
    // only a filler.
    d->tap.setFormat(m_telephoneEvent ? m_telephoneEvent->payloadType : -1,
                     m_telephoneEvent ? m_telephoneEvent->clockRate : 8000);
}

std::optional<SessionDescription> PeerConnection::remoteDescription() const
{
    return m_remoteWire;
}

} // namespace halvestra::webrtc
