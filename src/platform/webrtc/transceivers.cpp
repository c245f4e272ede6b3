#include "platform/webrtc/peer_connection_private.h"

#include <set>

namespace halvestra::webrtc {

RtpTransceiver::~RtpTransceiver() = default;

QString RtpTransceiver::mid() const
{
    if (!m_gst)
        return {};
    gchar *mid = nullptr;
    g_object_get(m_gst.get(), "mid", &mid, nullptr);
    QString out = QString::fromUtf8(mid);
    g_free(mid);
    if (out.isEmpty() && m_pc) {
        // webrtcbin names a transceiver only once the answer is made; from the remote offer on,
        // its mid is the one of the offered m-line it serves.
        const int index = mlineIndex();
        if (index >= 0 && index < m_pc->m_remoteMedia.size())
            out = m_pc->m_remoteMedia.at(index).mid;
    }
    return out;
}

void RtpTransceiver::setDirection(TransceiverDirection direction)
{
    if (m_stopped || direction == TransceiverDirection::stopped)
        return;
    m_direction = direction;
    updateFlow();
}

std::optional<TransceiverDirection> RtpTransceiver::currentDirection() const
{
    if (m_stopped)
        return TransceiverDirection::stopped;
    return m_current;
}

void RtpTransceiver::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    updateFlow();
    if (m_receiver && m_receiver->track()) {
        m_receiver->track()->stop();
        m_pc->d->leaveRemoteStreams(m_receiver->track());
    }
}

void RtpTransceiver::updateFlow()
{
    if (!m_sender || !m_sender->m_branch)
        return;
    const TransceiverDirection effective = m_current.value_or(m_direction);
    const bool flowing = !m_stopped && !m_remoteRejected && sends(effective) &&
                         sends(m_direction) && m_sender->m_track;
    m_sender->m_branch->flowing = flowing;
}

RtpTransceiver *PeerConnection::wrapTransceiver(GstWebRTCRTPTransceiver *gst, MediaKind kind)
{
    auto t = std::unique_ptr<RtpTransceiver>(new RtpTransceiver());
    t->m_pc = this;
    t->m_gst = GstRef<GstWebRTCRTPTransceiver>::share(gst);
    t->m_kind = kind;
    t->m_sender.reset(new RtpSender());
    t->m_sender->m_kind = kind;
    t->m_receiver.reset(new RtpReceiver());
    // webrtcbin's own direction stays sendrecv for good (see RtpTransceiver).
    g_object_set(gst, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
    RtpTransceiver *raw = t.get();
    m_transceivers.push_back(std::move(t));
    return raw;
}

GstRef<GstPad> PeerConnection::requestSinkPad(MediaKind kind, int mline)
{
    // webrtcbin numbers the pads it names itself with a counter that never counts the pads
    // asked for by name, and for a name that is taken it hands out a pad it never adds to
    // itself, tied to a transceiver of its own. So every pad is asked for by the m-line it
    // serves, and never twice: a taken m-line has its transceiver already.
    const QByteArray name = "sink_" + QByteArray::number(mline);
    if (GstRef<GstPad>::adopt(gst_element_get_static_pad(d->webrtc, name.constData())))
        return {};
    // The kind given with the request lets webrtcbin match offered m-lines to the transceiver
    // before any media has flowed.
    const auto caps = GstRef<GstCaps>::adopt(
        gst_caps_from_string(kind == MediaKind::audio ? "application/x-rtp,media=audio"
                                                      : "application/x-rtp,media=video"));
    GstPadTemplate *templ = gst_element_get_pad_template(d->webrtc, "sink_%u");
    return GstRef<GstPad>::adopt(
        gst_element_request_pad(d->webrtc, templ, name.constData(), caps.get()));
}

int PeerConnection::nextFreeMline() const
{
    // Behind every m-line either description has had and every transceiver already placed.
    int next = int(m_remoteMedia.size());
    if (m_localWire)
        next = std::max(next, int(SdpDocument::parse(m_localWire->sdp).media.size()));
    for (const auto &t : m_transceivers)
        next = std::max(next, t->mlineIndex() + 1);
    return next;
}

RtpTransceiver *PeerConnection::addTransceiver(MediaKind kind, TransceiverDirection direction)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    // Made in webrtcbin only when an offer or answer places it: a transceiver there before
    // the other side's offer would be matched to its m-lines by webrtcbin's own guess.
    return createTransceiver(kind, direction);
}

RtpTransceiver *PeerConnection::createTransceiver(MediaKind kind, TransceiverDirection direction)
{
    auto t = std::unique_ptr<RtpTransceiver>(new RtpTransceiver());
    t->m_pc = this;
    t->m_kind = kind;
    t->m_sender.reset(new RtpSender());
    t->m_sender->m_kind = kind;
    t->m_receiver.reset(new RtpReceiver());
    t->m_direction =
        direction == TransceiverDirection::stopped ? TransceiverDirection::inactive : direction;
    RtpTransceiver *raw = t.get();
    m_transceivers.push_back(std::move(t));
    return raw;
}

void PeerConnection::materialize(RtpTransceiver *t, int index, const RemoteMedia *offered)
{
    if (t->m_gst)
        return;
    // A transceiver new to this side's offer takes the next m-line; one made for the other
    // side's offer takes the m-line it answers.
    const int mline = index >= 0 ? index : nextFreeMline();
    GstRef<GstPad> sink = requestSinkPad(t->m_kind, mline);
    GstRef<GstWebRTCRTPTransceiver> gst;
    if (sink)
        g_object_get(sink.get(), "transceiver", gst.out(), nullptr);
    if (!gst)
        throw WebRtcError("webrtcbin gave no transceiver for m-line " + std::to_string(mline));
    // webrtcbin's own direction stays sendrecv for good (see RtpTransceiver).
    g_object_set(gst.get(), "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
    t->m_gst = std::move(gst);
    attachSenderBranch(t, std::move(sink), offered);
    if (MediaStreamTrackPtr track = t->m_sender->m_track)
        t->m_sender->replaceTrack(track);
    t->updateFlow();
}

RtpSender *PeerConnection::addTrack(const MediaStreamTrackPtr &track, const QStringList &)
{
    if (!track)
        throw WebRtcError("no track to add");
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    for (const auto &t : m_transceivers) {
        if (t->m_sender->m_track == track)
            throw WebRtcError("the track is already sent");
    }
    RtpTransceiver *target = nullptr;
    for (const auto &t : m_transceivers) {
        if (t->m_kind == track->kind() && !t->m_stopped && !t->m_sender->m_track &&
            !sends(t->m_current.value_or(TransceiverDirection::inactive))) {
            target = t.get();
            break;
        }
    }
    if (target) {
        target->m_direction =
            target->m_direction == TransceiverDirection::recvonly   ? TransceiverDirection::sendrecv
            : target->m_direction == TransceiverDirection::inactive ? TransceiverDirection::sendonly
                                                                    : target->m_direction;
    } else {
        target = addTransceiver(track->kind(), TransceiverDirection::sendrecv);
    }
    target->m_sender->replaceTrack(track);
    target->updateFlow();
    return target->m_sender.get();
}

void PeerConnection::removeTrack(RtpSender *sender)
{
    for (const auto &t : m_transceivers) {
        if (t->m_sender.get() != sender)
            continue;
        sender->replaceTrack(nullptr);
        if (t->m_direction == TransceiverDirection::sendrecv)
            t->m_direction = TransceiverDirection::recvonly;
        else if (t->m_direction == TransceiverDirection::sendonly)
            t->m_direction = TransceiverDirection::inactive;
        t->updateFlow();
    }
}

std::vector<RtpTransceiver *> PeerConnection::transceivers() const
{
    std::vector<RtpTransceiver *> out;
    for (const auto &t : m_transceivers)
        out.push_back(t.get());
    return out;
}

std::vector<RtpSender *> PeerConnection::senders() const
{
    std::vector<RtpSender *> out;
    for (const auto &t : m_transceivers)
        out.push_back(t->m_sender.get());
    return out;
}

int RtpTransceiver::mlineIndex() const
{
    // An unassociated transceiver reports G_MAXUINT.
    guint mline = G_MAXUINT;
    if (m_gst)
        g_object_get(m_gst.get(), "mlineindex", &mline, nullptr);
    return mline > guint(G_MAXINT) ? -1 : int(mline);
}

void PeerConnection::coverOfferedMedia()
{
    // webrtcbin makes a transceiver for an offered m-line it cannot match only while creating
    // the answer, too late for a sender to be linked. Match as it does (mid, m-line, then the
    // first unassociated transceiver of the kind) and give every unmatched m-line its own.
    std::set<RtpTransceiver *> used;
    for (int i = 0; i < m_remoteMedia.size(); ++i) {
        const RemoteMedia &remote = m_remoteMedia.at(i);
        const auto kind = parseMediaKind(remote.kind);
        if (!kind)
            continue;
        RtpTransceiver *match = nullptr;
        for (const auto &t : m_transceivers) {
            if (!used.count(t.get()) && !remote.mid.isEmpty() && t->mid() == remote.mid)
                match = t.get();
        }
        for (const auto &t : m_transceivers) {
            if (!match && !used.count(t.get()) && t->mlineIndex() == i)
                match = t.get();
        }
        for (const auto &t : m_transceivers) {
            if (!match && !used.count(t.get()) && t->mlineIndex() < 0 && t->mid().isEmpty() &&
                t->m_kind == *kind && !t->m_stopped)
                match = t.get();
        }
        if (!match) {
            // Made by the other side's offer: it receives until a track is added to it.
            match = createTransceiver(*kind, TransceiverDirection::recvonly);
        }
        materialize(match, i, &remote);
        used.insert(match);
    }
}

void PeerConnection::syncTransceivers()
{
    GstRef<GArray> transceivers;
    g_signal_emit_by_name(d->webrtc, "get-transceivers", transceivers.out());
    if (!transceivers)
        return;
    const GArray *list = transceivers.get();
    for (guint i = 0; i < list->len; ++i) {
        auto *gst = g_array_index(list, GstWebRTCRTPTransceiver *, i);
        bool known = false;
        for (const auto &t : m_transceivers)
            known = known || t->m_gst.get() == gst;
        if (known)
            continue;
        gint mline = -1;
        g_object_get(gst, "mlineindex", &mline, nullptr);
        qCWarning(lcWebRtc) << "webrtcbin made a transceiver of its own for m-line" << mline;
        MediaKind kind = MediaKind::audio;
        if (mline >= 0 && mline < m_remoteMedia.size())
            kind = parseMediaKind(m_remoteMedia.at(mline).kind).value_or(MediaKind::audio);
        RtpTransceiver *t = wrapTransceiver(gst, kind);
        t->m_direction = TransceiverDirection::recvonly;
        // Its pad is asked for by its m-line; a transceiver of ours holding that m-line's pad
        // leaves it receiving only.
        GstRef<GstPad> sink = mline >= 0 ? requestSinkPad(kind, mline) : GstRef<GstPad>();
        GstRef<GstWebRTCRTPTransceiver> bound;
        if (sink)
            g_object_get(sink.get(), "transceiver", bound.out(), nullptr);
        if (!sink || bound.get() != gst) {
            qCWarning(lcWebRtc) << "no sender for the transceiver of m-line" << mline;
            continue;
        }
        const RemoteMedia *offered =
            mline < m_remoteMedia.size() ? &m_remoteMedia.at(mline) : nullptr;
        attachSenderBranch(t, std::move(sink), offered);
        t->updateFlow();
    }
}

} // namespace halvestra::webrtc
