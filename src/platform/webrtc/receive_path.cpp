#include "platform/webrtc/receive_path.h"

#include "platform/webrtc/peer_connection_private.h"
#include "platform/webrtc/track_private.h"

#include <QUuid>

#include <algorithm>

namespace halvestra::webrtc {

namespace {

QString audioSinkDescription(const QString &output)
{
    if (output == QLatin1String("none"))
        return QStringLiteral("fakesink sync=false");
    if (output == QLatin1String("capture"))
        return QStringLiteral("audio/x-raw,format=S16LE,rate=48000,channels=1 ! appsink "
                              "name=capture sync=false");
    if (output.isEmpty() || output == QLatin1String("auto"))
        return QStringLiteral("autoaudiosink");
    // The device id is set as a property after parsing, never spliced into the description.
    return QStringLiteral("pulsesink name=device");
}

QString decoderFor(const QString &encoding)
{
    const QString e = encoding.toUpper();
    if (e == QLatin1String("OPUS"))
        // The jitter buffer reports a packet it gave up on; the decoder conceals the hole.
        return QStringLiteral("rtpopusdepay ! opusdec plc=true");
    if (e == QLatin1String("PCMU"))
        return QStringLiteral("rtppcmudepay ! mulawdec");
    if (e == QLatin1String("PCMA"))
        return QStringLiteral("rtppcmadepay ! alawdec");
    if (e == QLatin1String("VP8"))
        return QStringLiteral("rtpvp8depay ! vp8dec");
    if (e == QLatin1String("VP9"))
        return QStringLiteral("rtpvp9depay ! vp9dec");
    if (e == QLatin1String("H264"))
        return QStringLiteral("rtph264depay ! avdec_h264");
    return {};
}

QString receiverDescription(const ReceivedMedia &media, const QString &audioOutput)
{
    const QString decoder = decoderFor(media.encoding);
    if (decoder.isEmpty()) {
        qCWarning(lcWebRtc) << "no decoder for" << media.encoding << "- received media is dropped";
        return QStringLiteral("fakesink sync=false");
    }
    if (media.kind == MediaKind::audio) {
        // "echo" holds the place of the echo probe, in the format the probe takes.
        return QStringLiteral("queue ! %1 ! audioconvert ! audioresample ! volume name=vol "
                              "! audioconvert ! audioresample ! %2 ! identity name=echo ! "
                              "audioconvert ! audioresample ! %3")
            .arg(decoder, audioTrackCaps(), audioSinkDescription(audioOutput));
    }
    return QStringLiteral("queue ! %1 ! videoconvert ! video/x-raw,format=RGBx ! appsink "
                          "name=rgb sync=false max-buffers=1 drop=true")
        .arg(decoder);
}

GstRef<GstElement> named(GstElement *bin, const char *name)
{
    if (!GST_IS_BIN(bin))
        return {};
    return GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(bin), name));
}

// A sink that joins a playing pipeline waits for its first buffer before it plays, and takes
// the whole pipeline back to paused while it waits. A stream that never gives it one (a picture
// whose key frame was lost) would then leave every sender added later paused too, so the call's
// next offer could never name its codec. What joins the call plays at once instead.
void playWithoutWaitingForData(GstElement *element)
{
    if (GST_IS_BIN(element))
        g_object_set(element, "async-handling", TRUE, nullptr);
    else if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "async"))
        g_object_set(element, "async", FALSE, nullptr);
}

// Links `pad` into `element`, which joins the pipeline.
void linkInto(GstElement *pipeline, GstPad *pad, GstElement *element)
{
    playWithoutWaitingForData(element);
    gst_bin_add(GST_BIN(pipeline), element);
    if (const auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "sink")))
        gst_pad_link(pad, sink.get());
    gst_element_sync_state_with_parent(element);
}

} // namespace

// --- held pads -------------------------------------------------------------------------------

bool HeldPads::hold(GstPad *pad)
{
    const std::lock_guard lock(m_mutex);
    if (m_released)
        return false;
    const gulong probe = gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
        [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
    m_pads.emplace_back(GstRef<GstPad>::share(pad), probe);
    return true;
}

std::optional<gulong> HeldPads::take(GstPad *pad)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_pads.begin(); it != m_pads.end(); ++it) {
        if (it->first.get() != pad)
            continue;
        const gulong probe = it->second;
        m_pads.erase(it);
        return probe;
    }
    return std::nullopt;
}

void HeldPads::releaseAll()
{
    std::vector<std::pair<GstRef<GstPad>, gulong>> held;
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        held.swap(m_pads);
    }
    for (auto &[pad, probe] : held)
        gst_pad_remove_probe(pad.get(), probe);
}

// --- what a pad carries and what plays it ----------------------------------------------------

ReceivedMedia ReceivedMedia::of(GstPad *pad)
{
    auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
    if (!caps)
        caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad, nullptr));
    ReceivedMedia out;
    const GstStructure *s = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (!s)
        return out;
    if (g_strcmp0(gst_structure_get_string(s, "media"), "video") == 0)
        out.kind = MediaKind::video;
    out.encoding = QString::fromUtf8(gst_structure_get_string(s, "encoding-name"));
    int payloadType = 0;
    if (gst_structure_get_int(s, "payload", &payloadType))
        out.payloadType = payloadType;
    guint ssrc = 0;
    if (gst_structure_get_uint(s, "ssrc", &ssrc))
        out.ssrc = ssrc;
    return out;
}

bool ReceivedMedia::isTelephoneEvent() const
{
    return encoding.compare(QLatin1String("TELEPHONE-EVENT"), Qt::CaseInsensitive) == 0;
}

ReceiverBin ReceiverBin::build(const ReceivedMedia &media, const QString &audioOutput)
{
    ReceiverBin out;
    GError *error = nullptr;
    out.bin = gst_parse_bin_from_description(
        receiverDescription(media, audioOutput).toUtf8().constData(), TRUE, &error);
    if (!out.bin) {
        qCWarning(lcWebRtc) << "cannot build the receiver:" << (error ? error->message : "");
        g_clear_error(&error);
        out.bin = gst_element_factory_make("fakesink", nullptr);
        return out;
    }
    if (const GstRef<GstElement> device = named(out.bin, "device"))
        g_object_set(device.get(), "device", audioOutput.toUtf8().constData(), nullptr);
    out.volume = named(out.bin, "vol");
    out.echoSlot = named(out.bin, "echo");
    out.capture = named(out.bin, "capture");
    out.rgb = named(out.bin, "rgb");
    return out;
}

bool replaceElement(GstBin *bin, GstElement *old, GstElement *replacement)
{
    const auto oldSink = GstRef<GstPad>::adopt(gst_element_get_static_pad(old, "sink"));
    const auto oldSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(old, "src"));
    const auto upstream = GstRef<GstPad>::adopt(gst_pad_get_peer(oldSink.get()));
    const auto downstream = GstRef<GstPad>::adopt(gst_pad_get_peer(oldSrc.get()));
    if (!upstream || !downstream)
        return false;
    gst_pad_unlink(upstream.get(), oldSink.get());
    gst_pad_unlink(oldSrc.get(), downstream.get());
    gst_bin_remove(bin, old);
    gst_bin_add(bin, replacement);
    const auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(replacement, "sink"));
    const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(replacement, "src"));
    return gst_pad_link(upstream.get(), sink.get()) == GST_PAD_LINK_OK &&
           gst_pad_link(src.get(), downstream.get()) == GST_PAD_LINK_OK;
}

// --- the peer connection's receiving side ---------------------------------------------------

void PeerConnection::onPadAdded(GstPad *pad)
{
    const std::optional<gulong> held = d->heldPads.take(pad);
    if (!held)
        return; // closing let it go
    const gulong blockingProbe = *held;
    if (m_closed) {
        gst_pad_remove_probe(pad, blockingProbe);
        return;
    }
    const ReceivedMedia media = ReceivedMedia::of(pad);
    RtpTransceiver *owner = transceiverOfPad(pad, media);
    if (media.isTelephoneEvent()) {
        // Events are read where the RTP enters (see DtmfEventTap); the pad itself only drains.
        GstElement *drain = gst_element_factory_make("fakesink", nullptr);
        g_object_set(drain, "sync", FALSE, nullptr);
        linkInto(d->pipeline.get(), pad, drain);
        gst_pad_remove_probe(pad, blockingProbe);
        return;
    }
    const MediaStreamTrackPtr track = playReceived(pad, media);
    // The data held since the pad appeared now flows into the decoder.
    gst_pad_remove_probe(pad, blockingProbe);
    announceReceived(owner, track);
}

RtpTransceiver *PeerConnection::transceiverOfPad(GstPad *pad, const ReceivedMedia &media)
{
    GstRef<GstWebRTCRTPTransceiver> gst;
    g_object_get(pad, "transceiver", gst.out(), nullptr);
    const auto find = [&]() -> RtpTransceiver * {
        for (const auto &t : m_transceivers) {
            if (gst && t->m_gst.get() == gst.get())
                return t.get();
        }
        return nullptr;
    };
    RtpTransceiver *owner = find();
    if (!owner && gst) {
        syncTransceivers();
        owner = find();
    }
    if (owner && owner->m_kind == media.kind)
        return owner;
    // A bundled stream whose first packets came before webrtcbin learnt their mid is given to
    // the first m-line, whatever its kind: its payload type names its own m-line in the other
    // side's description, the newest one in use where several offer it.
    for (qsizetype i = m_remoteMedia.size() - 1; i >= 0 && media.payloadType; --i) {
        const RemoteMedia &remote = m_remoteMedia.at(i);
        if (remote.port == 0 || parseMediaKind(remote.kind) != media.kind)
            continue;
        const bool offered =
            std::any_of(remote.codecs.begin(), remote.codecs.end(),
                        [&](const auto &codec) { return codec.first == *media.payloadType; });
        if (!offered)
            continue;
        for (const auto &t : m_transceivers) {
            if (t->mlineIndex() == int(i))
                return t.get();
        }
    }
    // Never the receiver of the other kind: its own track would leave its streams.
    return nullptr;
}

MediaStreamTrackPtr PeerConnection::playReceived(GstPad *pad, const ReceivedMedia &media)
{
    ReceiverBin receiver = ReceiverBin::build(media, m_options.audioOutput);
    MediaStreamTrackPtr track = MediaStreamTrackFactory::createRemote(
        media.kind, QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto *td = track->d_func();
    td->volume = std::move(receiver.volume);
    // The first remote audio is what the call plays: the probe goes there, once.
    if (receiver.echoSlot && d->echoProbe && !d->echoProbePlaced)
        d->echoProbePlaced =
            replaceElement(GST_BIN(receiver.bin), receiver.echoSlot.get(), d->echoProbe.get());
    if (receiver.capture)
        feedTrackFromSink<&MediaStreamTrack::Private::deliverAudio>(receiver.capture.get(), td);
    if (receiver.rgb)
        feedTrackFromSink<&MediaStreamTrack::Private::deliverRgbFrame>(receiver.rgb.get(), td);
    d->remoteTracks.push_back(track);
    if (media.ssrc)
        d->remoteBySsrc[*media.ssrc] = track;
    linkInto(d->pipeline.get(), pad, receiver.bin);
    return track;
}

void PeerConnection::announceReceived(RtpTransceiver *owner, const MediaStreamTrackPtr &track)
{
    TrackEvent event;
    event.track = track;
    event.transceiver = owner;
    if (owner) {
        // A receiver has one track: one of an earlier pad of this m-line leaves its streams, or
        // a stream would go on showing it after the m-line ends.
        d->leaveRemoteStreams(owner->m_receiver->m_track);
        owner->m_receiver->m_track = track;
        // Media of an m-line that is already over (its pad came late) joins no stream: the
        // stream must not show a track that will never play again.
        if (owner->m_stopped || owner->m_remoteRejected) {
            track->stop();
            Q_EMIT this->track(event);
            return;
        }
    }
    // The stream comes from the remote a=msid; without one the tracks share a made-up stream.
    QString streamId;
    if (m_remoteWire && owner) {
        const SdpDocument doc = SdpDocument::parse(m_remoteWire->sdp);
        const int index = owner->mlineIndex();
        if (index >= 0 && index < doc.media.size())
            streamId = doc.media.at(index)
                           .attribute(QStringLiteral("msid"))
                           .section(QLatin1Char(' '), 0, 0);
    }
    if (streamId.isEmpty() || streamId == QLatin1String("-"))
        streamId = QStringLiteral("remote");
    auto &stream = d->remoteStreams[streamId];
    if (!stream)
        stream = std::make_shared<MediaStream>(streamId);
    stream->addTrack(track);
    event.streams.push_back(stream);
    Q_EMIT this->track(event);
}

} // namespace halvestra::webrtc
