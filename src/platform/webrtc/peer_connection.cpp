#include "platform/webrtc/peer_connection.h"

#include "platform/webrtc/dtmf_sender.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/track_private.h"
#include "platform/webrtc/voice_processing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>
#include <QtCore/qloggingcategory.h>

#include <qcoro/qcorotimer.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

Q_LOGGING_CATEGORY(lcWebRtc, "halvestra.webrtc")

constexpr qint64 kSenderCapsWaitMs = 10000;

namespace halvestra::webrtc {

// The media path from a local track into one webrtcbin sink pad.
struct SenderBranch
{
    MediaKind kind = MediaKind::audio;
    GstElement *bin = nullptr;
    GstElement *appsrc = nullptr;
    GstElement *payloader = nullptr;
    GstElement *dtmfSource = nullptr;
    GstPad *sinkPad = nullptr; // webrtcbin's request pad
    std::atomic<bool> flowing{false};
    MediaStreamTrackPtr track;
    int consumerKey = 0;
    int clockRate = 48000;

    // Silence or a black frame in the sender's raw format.
    void pushBlank()
    {
        GstCaps *caps = nullptr;
        g_object_get(appsrc, "caps", &caps, nullptr);
        GstBuffer *blank = nullptr;
        if (kind == MediaKind::audio) {
            blank = gst_buffer_new_allocate(nullptr, 960 * 2, nullptr);
            gst_buffer_memset(blank, 0, 0, 960 * 2);
        } else {
            GstVideoInfo info;
            gst_video_info_from_caps(&info, caps);
            blank = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
            GstVideoFrame frame;
            if (gst_video_frame_map(&frame, &info, blank, GST_MAP_WRITE)) {
                for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
                    std::memset(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane), plane == 0 ? 16 : 128,
                                size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane)) *
                                    size_t(GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane)));
                }
                gst_video_frame_unmap(&frame);
            }
        }
        if (caps)
            gst_caps_unref(caps);
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), blank);
    }

    void detachTrack()
    {
        if (track && consumerKey)
            track->d_func()->removeConsumer(consumerKey);
        consumerKey = 0;
        track.reset();
    }
    ~SenderBranch()
    {
        detachTrack();
        for (GstElement *e : {appsrc, payloader, dtmfSource}) {
            if (e)
                gst_object_unref(e);
        }
        if (sinkPad)
            gst_object_unref(sinkPad);
    }
};

// Receiving side of RFC 4733: events are read where webrtcbin's rtpbin takes the decrypted RTP,
// because webrtcbin has no pad for a payload type that is not in its own description.
struct EventTap
{
    std::atomic<int> payloadType{-1};
    std::atomic<int> clockRate{8000};
    std::mutex mutex;
    std::set<std::pair<quint32, quint32>> reported; // (ssrc, timestamp) of finished events
    std::shared_ptr<LoopAnchor> anchor;
    PeerConnection *owner = nullptr;
};

struct PeerConnection::Private
{
    PeerConnection *owner = nullptr;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    std::shared_ptr<LoopAnchor> anchor;
    EventTap tap;
    std::vector<std::shared_ptr<SenderBranch>> branches;
    std::vector<std::pair<GstElement *, gulong>> handlers;
    std::map<QString, MediaStreamPtr> remoteStreams;
    std::map<quint32, MediaStreamTrackPtr> remoteBySsrc;
    std::vector<MediaStreamTrackPtr> remoteTracks;
    struct Pending
    {
        std::function<bool()> done;
        std::function<void()> fail;
    };
    std::vector<Pending> pendingFailures;
    // Coroutines waiting for the end of gathering.
    std::vector<Completion<bool>> gatheringWaiters;
    // Received pads held (each referenced, with its blocking probe) until the Qt thread links
    // a decoder behind them. A streaming thread held there keeps stream locks that stopping
    // the pipeline waits for, and the Qt thread that would let it go may be the one stopping
    // it: closing lets them go first.
    std::mutex heldMutex;
    std::vector<std::pair<GstPad *, gulong>> heldPads;
    bool heldReleased = false;

    // Holds a pad the streaming thread just added; false once closing let every pad go.
    bool hold(GstPad *pad)
    {
        const std::lock_guard lock(heldMutex);
        if (heldReleased)
            return false;
        const gulong probe = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
            [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr,
            nullptr);
        heldPads.emplace_back(GST_PAD(gst_object_ref(pad)), probe);
        return true;
    }
    // The probe holding `pad`, handed to the caller; none when closing let it go already.
    std::optional<gulong> takeHeld(GstPad *pad)
    {
        const std::lock_guard lock(heldMutex);
        for (auto it = heldPads.begin(); it != heldPads.end(); ++it) {
            if (it->first != pad)
                continue;
            const gulong probe = it->second;
            gst_object_unref(it->first);
            heldPads.erase(it);
            return probe;
        }
        return std::nullopt;
    }
    void releaseHeld()
    {
        std::vector<std::pair<GstPad *, gulong>> held;
        {
            const std::lock_guard lock(heldMutex);
            heldReleased = true;
            held.swap(heldPads);
        }
        for (auto &[pad, probe] : held) {
            gst_pad_remove_probe(pad, probe);
            gst_object_unref(pad);
        }
    }

    // A received track whose m-line is over leaves the streams it came in: a later track of
    // the same stream is then the one the stream shows.
    void leaveRemoteStreams(const MediaStreamTrackPtr &track)
    {
        if (!track)
            return;
        for (auto &[id, stream] : remoteStreams)
            stream->removeTrack(track);
    }

    template<typename T>
    void track(const Completion<T> &completion, std::function<void()> fail)
    {
        std::erase_if(pendingFailures, [](const Pending &p) { return p.done(); });
        pendingFailures.push_back({[completion] { return completion.isDone(); }, std::move(fail)});
    }
    // Sees what the first remote audio plays, for the echo canceller of this call's microphone.
    GstElement *echoProbe = nullptr;
    bool echoProbePlaced = false;
    QString lastLocalSetup;
    SdpType lastLocalType = SdpType::offer;
    bool haveLocal = false;

    // The offer of this side that awaits its answer, as webrtcbin holds it; empty without one.
    QString pendingLocalOffer() const;
    // Asks webrtcbin for a new offer or answer; completes with its SDP as the engine wrote it.
    Completion<QString> createDescription(SdpType type);
    // Emits "set-local-description" or "set-remote-description" with `description`, which it
    // frees; completes once webrtcbin has applied it.
    Completion<bool> applyDescription(const char *signal, GstWebRTCSessionDescription *description);
};

namespace {

bool isLoopback(const QString &candidate)
{
    const QStringList f = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() < 5)
        return false;
    const QString &address = f.at(4);
    return address == QLatin1String("127.0.0.1") || address == QLatin1String("::1");
}

QString sdpText(const GstWebRTCSessionDescription *description)
{
    if (!description || !description->sdp)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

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
    return gst_webrtc_session_description_new(
        description.type == SdpType::offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER,
        message);
}

QString camelCase(const char *name)
{
    QString out;
    bool upper = false;
    for (const char *p = name; *p; ++p) {
        if (*p == '-') {
            upper = true;
            continue;
        }
        out += upper ? QChar::fromLatin1(*p).toUpper() : QChar::fromLatin1(*p);
        upper = false;
    }
    return out;
}

QVariant fromGValue(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_UINT64:
        return QVariant::fromValue<quint64>(g_value_get_uint64(value));
    case G_TYPE_INT64:
        return QVariant::fromValue<qint64>(g_value_get_int64(value));
    case G_TYPE_UINT:
        return QVariant::fromValue<quint64>(g_value_get_uint(value));
    case G_TYPE_INT:
        return QVariant::fromValue<qint64>(g_value_get_int(value));
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_FLOAT:
        return double(g_value_get_float(value));
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(value));
    case G_TYPE_ENUM: {
        GEnumClass *klass = G_ENUM_CLASS(g_type_class_ref(type));
        GEnumValue *v = g_enum_get_value(klass, g_value_get_enum(value));
        QString nick = v ? QString::fromUtf8(v->value_nick) : QString();
        g_type_class_unref(klass);
        return nick;
    }
    default:
        break;
    }
    gchar *text = gst_value_serialize(value);
    QString out = QString::fromUtf8(text ? text : "");
    g_free(text);
    return out;
}

// Reads one RFC 4733 packet: event, end flag and duration in timestamp units.
struct EventPacket
{
    quint32 ssrc = 0;
    quint32 timestamp = 0;
    int event = 0;
    bool end = false;
    int duration = 0;
};

std::optional<EventPacket> parseEventPacket(const guint8 *data, gsize size, int payloadType)
{
    if (size < 12 || (data[0] >> 6) != 2 || (data[1] & 0x7f) != payloadType)
        return std::nullopt;
    gsize offset = 12 + 4 * gsize(data[0] & 0x0f);
    if (data[0] & 0x10) {
        if (size < offset + 4)
            return std::nullopt;
        offset += 4 + 4 * gsize((data[offset + 2] << 8) | data[offset + 3]);
    }
    if (size < offset + 4)
        return std::nullopt;
    EventPacket p;
    p.timestamp = (quint32(data[4]) << 24) | (quint32(data[5]) << 16) | (quint32(data[6]) << 8) |
                  quint32(data[7]);
    p.ssrc = (quint32(data[8]) << 24) | (quint32(data[9]) << 16) | (quint32(data[10]) << 8) |
             quint32(data[11]);
    p.event = data[offset];
    p.end = (data[offset + 1] & 0x80) != 0;
    p.duration = (data[offset + 2] << 8) | data[offset + 3];
    return p;
}

void inspectEventBuffer(EventTap *tap, GstBuffer *buffer)
{
    const int pt = tap->payloadType;
    if (pt < 0)
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto packet = parseEventPacket(map.data, map.size, pt);
    gst_buffer_unmap(buffer, &map);
    if (!packet || !packet->end)
        return;
    {
        std::lock_guard lock(tap->mutex);
        if (!tap->reported.insert({packet->ssrc, packet->timestamp}).second)
            return;
    }
    const int durationMs =
        int(qint64(packet->duration) * 1000 / std::max(1, tap->clockRate.load()));
    PeerConnection *owner = tap->owner;
    tap->anchor->post([owner, event = packet->event, durationMs] {
        Q_EMIT owner->telephoneEventReceived(event, durationMs);
    });
}

GstPadProbeReturn onReceivedRtp(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *tap = static_cast<EventTap *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        inspectEventBuffer(tap, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            inspectEventBuffer(tap, gst_buffer_list_get(list, i));
    }
    return GST_PAD_PROBE_OK;
}

void onRtpBinPad(GstElement *, GstPad *pad, gpointer data)
{
    gchar *name = gst_pad_get_name(pad);
    if (g_str_has_prefix(name, "recv_rtp_sink_")) {
        gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            &onReceivedRtp, data, nullptr);
    }
    g_free(name);
}

GstElement *findRtpBin(GstElement *webrtc)
{
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    GstElement *found = nullptr;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpbin") == 0)
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

struct PromiseContext
{
    std::shared_ptr<LoopAnchor> anchor;
    std::function<void(const GstStructure *)> onReply; // runs on the Qt thread
};

// A promise whose reply is copied on webrtcbin's thread and handled on the Qt thread.
GstPromise *makePromise(const std::shared_ptr<LoopAnchor> &anchor,
                        std::function<void(const GstStructure *)> onReply)
{
    auto *context = new PromiseContext{anchor, std::move(onReply)};
    return gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *ctx = static_cast<PromiseContext *>(data);
            const GstStructure *reply = gst_promise_get_reply(promise);
            // The reply lives only as long as the promise: copy it before crossing threads. The
            // copy is owned by the posted work, which is dropped unrun once the owner is gone.
            std::shared_ptr<GstStructure> copy(reply ? gst_structure_copy(reply) : nullptr,
                                               [](GstStructure *s) {
                                                   if (s)
                                                       gst_structure_free(s);
                                               });
            auto handler = ctx->onReply;
            ctx->anchor->post([handler, copy] { handler(copy.get()); });
        },
        context, [](gpointer data) { delete static_cast<PromiseContext *>(data); });
}

QString replyError(const GstStructure *reply)
{
    if (!reply)
        return QStringLiteral("no reply from the media engine");
    if (gst_structure_has_field(reply, "error")) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
        g_clear_error(&error);
        return text;
    }
    return {};
}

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

// Puts `replacement` where `old` stands in `bin`, linked to the same neighbours.
bool replaceElement(GstBin *bin, GstElement *old, GstElement *replacement)
{
    GstPad *oldSink = gst_element_get_static_pad(old, "sink");
    GstPad *oldSrc = gst_element_get_static_pad(old, "src");
    GstPad *upstream = gst_pad_get_peer(oldSink);
    GstPad *downstream = gst_pad_get_peer(oldSrc);
    bool replaced = false;
    if (upstream && downstream) {
        gst_pad_unlink(upstream, oldSink);
        gst_pad_unlink(oldSrc, downstream);
        gst_bin_remove(bin, old);
        gst_bin_add(bin, replacement);
        GstPad *sink = gst_element_get_static_pad(replacement, "sink");
        GstPad *src = gst_element_get_static_pad(replacement, "src");
        replaced = gst_pad_link(upstream, sink) == GST_PAD_LINK_OK &&
                   gst_pad_link(src, downstream) == GST_PAD_LINK_OK;
        gst_object_unref(sink);
        gst_object_unref(src);
    }
    for (GstPad *pad : {oldSink, oldSrc, upstream, downstream}) {
        if (pad)
            gst_object_unref(pad);
    }
    return replaced;
}

QString decoderFor(const QString &encoding)
{
    const QString e = encoding.toUpper();
    if (e == QLatin1String("OPUS"))
        return QStringLiteral("rtpopusdepay ! opusdec");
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

// Everything of the layer belongs to the Qt thread; GStreamer threads only post to it.
void assertOwnThread(const QObject *object)
{
    Q_ASSERT_X(QThread::currentThread() == object->thread(), "webrtc",
               "the media layer is used from a thread other than its own");
    Q_UNUSED(object);
}

constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kVideoFps = 30;

} // namespace

// ---------------------------------------------------------------------------------------------

OfferOptions OfferOptions::fromConstraints(const QVariantMap &constraints)
{
    OfferOptions options;
    auto read = [&](const QVariantMap &map) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key().compare(QLatin1String("offerToReceiveAudio"), Qt::CaseInsensitive) == 0)
                options.offerToReceiveAudio = it.value().toBool();
            if (it.key().compare(QLatin1String("offerToReceiveVideo"), Qt::CaseInsensitive) == 0)
                options.offerToReceiveVideo = it.value().toBool();
        }
    };
    read(constraints);
    read(constraints.value(QStringLiteral("mandatory")).toMap());
    return options;
}

namespace {

// A local track's buffer times count from its own capture pipeline's start, not from the call's:
// a video added to a running call would run backwards for its encoder, behind the blank frames
// sent before it, and be dropped until the capture clock caught up. They are moved onto the
// call's running time by the gap seen at the first buffer, so their spacing stays as captured.
void shiftIntoCallTime(GstBuffer *buffer, GstElement *appsrc,
                       std::optional<GstClockTimeDiff> &shift)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return; // the source stamps it on arrival
    if (!shift) {
        GstClock *clock = gst_element_get_clock(appsrc);
        if (!clock) {
            GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
            return;
        }
        const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(appsrc);
        gst_object_unref(clock);
        shift = GST_CLOCK_DIFF(pts, now);
    }
    const GstClockTimeDiff shifted = GstClockTimeDiff(pts) + *shift;
    GST_BUFFER_PTS(buffer) = shifted >= 0 ? GstClockTime(shifted) : GST_CLOCK_TIME_NONE;
}

} // namespace

void RtpSender::replaceTrack(const MediaStreamTrackPtr &track)
{
    if (track && track->kind() != m_kind)
        throw WebRtcError("a track of the other kind cannot replace this sender's track");
    m_track = track;
    if (!m_branch)
        return; // connected when the transceiver gets its place in webrtcbin
    m_branch->detachTrack();
    if (track && !track->isRemote()) {
        auto branch = m_branch;
        GstElement *appsrc = branch->appsrc;
        branch->track = track;
        branch->consumerKey = track->d_func()->addConsumer(
            [branch, appsrc, shift = std::optional<GstClockTimeDiff>()](GstBuffer *buffer) mutable {
                if (!branch->flowing)
                    return;
                GstBuffer *copy = gst_buffer_copy(buffer);
                shiftIntoCallTime(copy, appsrc, shift);
                gst_app_src_push_buffer(GST_APP_SRC(appsrc), copy);
            });
    }
}

RtpTransceiver::~RtpTransceiver()
{
    if (m_gst)
        gst_object_unref(m_gst);
}

QString RtpTransceiver::mid() const
{
    if (!m_gst)
        return {};
    gchar *mid = nullptr;
    g_object_get(m_gst, "mid", &mid, nullptr);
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

// ---------------------------------------------------------------------------------------------

PeerConnection::PeerConnection(const PeerConnectionConfig &config, QObject *parent)
    : PeerConnection(config, Options{QStringLiteral("auto"), QStringLiteral("opus")}, parent)
{}

PeerConnection::PeerConnection(const PeerConnectionConfig &config, Options options, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_options(std::move(options))
    , d(std::make_unique<Private>())
{
    ensureGstInitialized();
    qRegisterMetaType<IceCandidate>();
    qRegisterMetaType<TrackEvent>();
    d->owner = this;
    d->anchor = std::make_shared<LoopAnchor>(this);
    d->tap.anchor = d->anchor;
    d->tap.owner = this;

    d->pipeline = gst_pipeline_new(nullptr);
    d->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!d->webrtc)
        throw WebRtcError("the GStreamer element webrtcbin is missing");
    gst_bin_add(GST_BIN(d->pipeline), d->webrtc);
    d->echoProbe =
        makeEchoProbe(QStringLiteral("echo-") + QUuid::createUuid().toString(QUuid::WithoutBraces));

    const GstWebRTCBundlePolicy bundle =
        config.bundlePolicy == BundlePolicy::maxBundle  ? GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE
        : config.bundlePolicy == BundlePolicy::balanced ? GST_WEBRTC_BUNDLE_POLICY_BALANCED
                                                        : GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
    g_object_set(d->webrtc, "bundle-policy", bundle, "ice-transport-policy",
                 config.iceTransportPolicy == IceTransportPolicy::relay
                     ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                     : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
                 nullptr);
    bool stunSet = false;
    for (const IceServer &server : config.iceServers) {
        for (const QString &url : server.urls) {
            const QString stun = stunServerUri(url);
            if (!stun.isEmpty() && !stunSet) {
                g_object_set(d->webrtc, "stun-server", stun.toUtf8().constData(), nullptr);
                stunSet = true;
                continue;
            }
            const QString turn = turnServerUri(url, server.username, server.credential);
            if (!turn.isEmpty()) {
                gboolean added = FALSE;
                g_signal_emit_by_name(d->webrtc, "add-turn-server", turn.toUtf8().constData(),
                                      &added);
                if (!added)
                    qCWarning(lcWebRtc) << "TURN server refused:" << url;
            }
        }
    }
    GstWebRTCICE *ice = nullptr;
    g_object_get(d->webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        if (config.loopbackOnly) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        // UPnP port mapping holds back every candidate and the end of gathering for its
        // discovery time-out; calls reach their peers through the PBX's STUN and TURN servers.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent) {
                g_object_set(agent, "upnp", FALSE, nullptr);
                g_object_unref(agent);
            }
        }
        gst_object_unref(ice);
    }

    auto connectSignal = [this](GstElement *element, const char *name, GCallback callback) {
        d->handlers.emplace_back(element, g_signal_connect(element, name, callback, d.get()));
    };
    connectSignal(d->webrtc, "on-ice-candidate",
                  G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
                      auto *p = static_cast<Private *>(data);
                      const QString text = QString::fromUtf8(candidate);
                      PeerConnection *pc = p->owner;
                      p->anchor->post([pc, mline, text] { pc->onCandidate(int(mline), text); });
                  }));
    auto notify = [this](const char *name, void (PeerConnection::*method)()) {
        struct Binding
        {
            Private *d;
            void (PeerConnection::*method)();
        };
        auto *binding = new Binding{d.get(), method};
        d->handlers.emplace_back(
            d->webrtc,
            g_signal_connect_data(
                d->webrtc, name, G_CALLBACK(+[](GstElement *, GParamSpec *, gpointer data) {
                    auto *b = static_cast<Binding *>(data);
                    PeerConnection *pc = b->d->owner;
                    auto method = b->method;
                    b->d->anchor->post([pc, method] { (pc->*method)(); });
                }),
                binding, [](gpointer data, GClosure *) { delete static_cast<Binding *>(data); },
                GConnectFlags(0)));
    };
    notify("notify::ice-gathering-state", &PeerConnection::onGatheringState);
    notify("notify::ice-connection-state", &PeerConnection::onIceState);
    notify("notify::connection-state", &PeerConnection::onConnectionState);
    notify("notify::signaling-state", &PeerConnection::onSignalingState);
    connectSignal(d->webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                      if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                          return;
                      auto *p = static_cast<Private *>(data);
                      // Hold the stream until the Qt thread has linked a decoder behind the pad.
                      if (!p->hold(pad))
                          return; // closing: nothing is received any more
                      PeerConnection *pc = p->owner;
                      // Released also when the work is dropped unrun.
                      std::shared_ptr<GstPad> ref(GST_PAD(gst_object_ref(pad)), &gst_object_unref);
                      p->anchor->post([pc, ref] { pc->onPadAdded(ref.get()); });
                  }));

    if (GstElement *rtpbin = findRtpBin(d->webrtc)) {
        d->handlers.emplace_back(
            rtpbin, g_signal_connect(rtpbin, "pad-added", G_CALLBACK(&onRtpBinPad), &d->tap));
        GstIterator *it = gst_element_iterate_sink_pads(rtpbin);
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            onRtpBinPad(rtpbin, GST_PAD(g_value_get_object(&item)), &d->tap);
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        gst_object_unref(rtpbin);
    }

    m_gatheringCap.setSingleShot(true);
    connect(&m_gatheringCap, &QTimer::timeout, this, [this] {
        if (m_gathering == IceGatheringState::gathering) {
            qCInfo(lcWebRtc) << "ICE gathering cut short after" << m_config.gatheringTimeout.count()
                             << "ms";
            setGathering(IceGatheringState::complete);
        }
    });

    // Errors and warnings of any element arrive on streaming threads; only their text crosses.
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(d->pipeline));
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            auto *p = static_cast<Private *>(data);
            if (type == GST_MESSAGE_LATENCY) {
                // A receiver added to the playing pipeline: every sink, and the echo probe,
                // learns the latency again.
                p->anchor->post([p] { gst_bin_recalculate_latency(GST_BIN(p->pipeline)); });
            } else if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
                GError *error = nullptr;
                gchar *debug = nullptr;
                if (type == GST_MESSAGE_ERROR)
                    gst_message_parse_error(message, &error, &debug);
                else
                    gst_message_parse_warning(message, &error, &debug);
                const QString text = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) +
                                     QStringLiteral(": ") +
                                     QString::fromUtf8(error ? error->message : "");
                g_clear_error(&error);
                g_free(debug);
                PeerConnection *pc = p->owner;
                const bool fatal = type == GST_MESSAGE_ERROR;
                p->anchor->post([pc, text, fatal] {
                    qCWarning(lcWebRtc) << text;
                    if (fatal)
                        Q_EMIT pc->mediaError(text);
                });
            }
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        d.get(), nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw WebRtcError("the media pipeline cannot start");
}

PeerConnection::~PeerConnection()
{
    close();
    d->anchor->detach();
    gst_element_set_state(d->pipeline, GST_STATE_NULL);
    for (auto &[element, id] : d->handlers) {
        if (g_signal_handler_is_connected(element, id))
            g_signal_handler_disconnect(element, id);
    }
    for (auto &t : m_transceivers) {
        if (t->m_sender && t->m_sender->m_branch)
            t->m_sender->m_branch->detachTrack();
    }
    m_transceivers.clear();
    d->branches.clear();
    gst_object_unref(d->pipeline);
    if (d->echoProbe)
        gst_object_unref(d->echoProbe);
}

QString PeerConnection::echoProbeName() const
{
    return d->echoProbe ? QString::fromUtf8(GST_OBJECT_NAME(d->echoProbe)) : QString();
}

void PeerConnection::close()
{
    assertOwnThread(this);
    if (m_closed)
        return;
    m_closed = true;
    m_gatheringCap.stop();
    releaseGatheringWaiters();
    for (auto &t : m_transceivers) {
        if (t->m_sender && t->m_sender->m_branch) {
            t->m_sender->m_branch->flowing = false;
            t->m_sender->m_branch->detachTrack();
        }
    }
    for (const auto &track : d->remoteTracks)
        track->stop();
    d->releaseHeld();
    auto failures = std::move(d->pendingFailures);
    d->pendingFailures.clear();
    for (auto &pending : failures) {
        // Waiting coroutines resume later, never inside close() or the destructor.
        QMetaObject::invokeMethod(QCoreApplication::instance(), pending.fail, Qt::QueuedConnection);
    }
    if (gst_element_set_state(d->pipeline, GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE) {
        const bool changed = m_signaling != SignalingState::closed;
        m_signaling = SignalingState::closed;
        if (changed)
            Q_EMIT signalingStateChanged(m_signaling);
        if (m_ice != IceConnectionState::closed) {
            m_ice = IceConnectionState::closed;
            Q_EMIT iceConnectionStateChanged(m_ice);
        }
        if (m_connection != PeerConnectionState::closed) {
            m_connection = PeerConnectionState::closed;
            Q_EMIT connectionStateChanged(m_connection);
        }
    }
}

// --- transceivers ----------------------------------------------------------------------------

RtpTransceiver *PeerConnection::wrapTransceiver(GstWebRTCRTPTransceiver *gst, MediaKind kind)
{
    auto t = std::unique_ptr<RtpTransceiver>(new RtpTransceiver());
    t->m_pc = this;
    t->m_gst = GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(gst));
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

namespace {

// The encoder and payloader of one codec that webrtcbin can carry.
struct SendCodec
{
    QString encoding; // "opus", "pcmu", "pcma", "vp8"
    int payloadType = 111;
    int clockRate = 48000;
};

std::optional<SendCodec> codecByName(const QString &name, int payloadType)
{
    if (name == QLatin1String("opus/48000"))
        return SendCodec{QStringLiteral("opus"), payloadType, 48000};
    if (name == QLatin1String("pcmu/8000"))
        return SendCodec{QStringLiteral("pcmu"), payloadType, 8000};
    if (name == QLatin1String("pcma/8000"))
        return SendCodec{QStringLiteral("pcma"), payloadType, 8000};
    if (name == QLatin1String("vp8/90000"))
        return SendCodec{QStringLiteral("vp8"), payloadType, 90000};
    return std::nullopt;
}

// The first codec of an offered m-line this side can send, on the offered payload type.
std::optional<SendCodec> codecForOffer(const RemoteMedia &remote)
{
    for (const auto &[pt, name] : remote.codecs) {
        if (auto codec = codecByName(name, pt))
            return codec;
    }
    return std::nullopt;
}

SendCodec defaultCodec(MediaKind kind, const QString &preferredAudio)
{
    if (kind == MediaKind::video)
        return SendCodec{QStringLiteral("vp8"), 96, 90000};
    if (preferredAudio == QLatin1String("pcmu"))
        return SendCodec{QStringLiteral("pcmu"), 0, 8000};
    if (preferredAudio == QLatin1String("pcma"))
        return SendCodec{QStringLiteral("pcma"), 8, 8000};
    return SendCodec{QStringLiteral("opus"), 111, 48000};
}

QString encoderFor(const SendCodec &codec)
{
    const QString pt = QString::number(codec.payloadType);
    if (codec.encoding == QLatin1String("pcmu"))
        return QStringLiteral("audioresample ! audio/x-raw,rate=8000 ! mulawenc ! rtppcmupay "
                              "name=pay pt=") +
               pt;
    if (codec.encoding == QLatin1String("pcma"))
        return QStringLiteral("audioresample ! audio/x-raw,rate=8000 ! alawenc ! rtppcmapay "
                              "name=pay pt=") +
               pt;
    if (codec.encoding == QLatin1String("vp8"))
        return QStringLiteral("vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 "
                              "target-bitrate=800000 ! rtpvp8pay name=pay picture-id-mode=15-bit "
                              "pt=") +
               pt;
    return QStringLiteral("opusenc frame-size=20 ! rtpopuspay name=pay pt=") + pt;
}

} // namespace

void PeerConnection::attachSenderBranch(RtpTransceiver *t, GstPad *sink, const RemoteMedia *offered)
{
    auto branch = std::make_shared<SenderBranch>();
    branch->kind = t->m_kind;
    SendCodec codec = defaultCodec(t->m_kind, m_options.audioCodec);
    if (offered) {
        if (auto matching = codecForOffer(*offered))
            codec = *matching;
    }
    branch->clockRate = codec.clockRate;
    QString description;
    if (t->m_kind == MediaKind::audio) {
        description = QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                                     "caps=\"") +
                      audioTrackCaps() +
                      QStringLiteral("\" ! queue max-size-time=200000000 leaky=downstream ! "
                                     "audioconvert ! ") +
                      encoderFor(codec) +
                      QStringLiteral(" ! rtpdtmfmux name=mux ! queue "
                                     // No caps until the first event: webrtcbin would take
                                     // them for the codec of the m-line.
                                     "appsrc name=dtmf is-live=true format=time "
                                     "do-timestamp=true ! mux.");
    } else {
        description = QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                                     "caps=\"") +
                      videoTrackCaps(kVideoWidth, kVideoHeight, kVideoFps) +
                      QStringLiteral("\" ! queue max-size-buffers=2 leaky=downstream ! "
                                     "videoconvert ! ") +
                      encoderFor(codec) + QStringLiteral(" ! queue");
    }
    GError *error = nullptr;
    branch->bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!branch->bin) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw WebRtcError("cannot build the sender: " + text.toStdString());
    }
    branch->appsrc = gst_bin_get_by_name(GST_BIN(branch->bin), "src");
    branch->payloader = gst_bin_get_by_name(GST_BIN(branch->bin), "pay");
    branch->dtmfSource = gst_bin_get_by_name(GST_BIN(branch->bin), "dtmf");
    gst_bin_add(GST_BIN(d->pipeline), branch->bin);

    branch->sinkPad = sink; // the branch owns the reference from here on
    GstPad *src = gst_element_get_static_pad(branch->bin, "src");
    const GstPadLinkReturn linked = gst_pad_link(src, sink);
    gst_object_unref(src);
    if (linked != GST_PAD_LINK_OK)
        throw WebRtcError("cannot link the sender to webrtcbin");
    gst_element_sync_state_with_parent(branch->bin);

    // Blank media sets the caps, so offers and answers know the codec before any track.
    branch->pushBlank();

    t->m_sender->m_branch = branch;
    if (branch->dtmfSource)
        t->m_sender->m_dtmf = std::make_unique<DtmfSender>(this, branch->dtmfSource, d->pipeline);
    d->branches.push_back(branch);
}

GstPad *PeerConnection::requestSinkPad(MediaKind kind, int mline)
{
    // webrtcbin numbers the pads it names itself with a counter that never counts the pads
    // asked for by name, and for a name that is taken it hands out a pad it never adds to
    // itself, tied to a transceiver of its own. So every pad is asked for by the m-line it
    // serves, and never twice: a taken m-line has its transceiver already.
    const QByteArray name = "sink_" + QByteArray::number(mline);
    if (GstPad *taken = gst_element_get_static_pad(d->webrtc, name.constData())) {
        gst_object_unref(taken);
        return nullptr;
    }
    // The kind given with the request lets webrtcbin match offered m-lines to the transceiver
    // before any media has flowed.
    GstCaps *caps =
        gst_caps_from_string(kind == MediaKind::audio ? "application/x-rtp,media=audio"
                                                      : "application/x-rtp,media=video");
    GstPadTemplate *templ = gst_element_get_pad_template(d->webrtc, "sink_%u");
    GstPad *pad = gst_element_request_pad(d->webrtc, templ, name.constData(), caps);
    gst_caps_unref(caps);
    return pad;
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
    GstPad *sink = requestSinkPad(t->m_kind, mline);
    GstWebRTCRTPTransceiver *gst = nullptr;
    if (sink)
        g_object_get(sink, "transceiver", &gst, nullptr);
    if (!gst) {
        if (sink)
            gst_object_unref(sink);
        throw WebRtcError("webrtcbin gave no transceiver for m-line " + std::to_string(mline));
    }
    t->m_gst = gst; // keeps the reference
    // webrtcbin's own direction stays sendrecv for good (see RtpTransceiver).
    g_object_set(gst, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
    attachSenderBranch(t, sink, offered);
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
        g_object_get(m_gst, "mlineindex", &mline, nullptr);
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
    GArray *list = nullptr;
    g_signal_emit_by_name(d->webrtc, "get-transceivers", &list);
    if (!list)
        return;
    for (guint i = 0; i < list->len; ++i) {
        auto *gst = g_array_index(list, GstWebRTCRTPTransceiver *, i);
        bool known = false;
        for (const auto &t : m_transceivers)
            known = known || t->m_gst == gst;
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
        GstPad *sink = mline >= 0 ? requestSinkPad(kind, mline) : nullptr;
        GstWebRTCRTPTransceiver *bound = nullptr;
        if (sink)
            g_object_get(sink, "transceiver", &bound, nullptr);
        if (bound)
            gst_object_unref(bound);
        if (!sink || bound != gst) {
            qCWarning(lcWebRtc) << "no sender for the transceiver of m-line" << mline;
            if (sink)
                gst_object_unref(sink);
            continue;
        }
        const RemoteMedia *offered =
            mline < m_remoteMedia.size() ? &m_remoteMedia.at(mline) : nullptr;
        attachSenderBranch(t, sink, offered);
        t->updateFlow();
    }
    g_array_unref(list);
}

// --- descriptions ----------------------------------------------------------------------------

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
        const RemoteMedia *remote =
            type == SdpType::answer && i < m_remoteMedia.size() ? &m_remoteMedia.at(i) : nullptr;
        const bool rejected = (t && t->m_stopped) || (remote && remote->port == 0);
        if (rejected) {
            m.setPort(0);
            m.setDirection(TransceiverDirection::inactive);
            continue;
        }
        const TransceiverDirection local = t ? t->m_direction : TransceiverDirection::sendrecv;
        m.setDirection(remote ? answerDirection(local, remote->direction) : local);
        if (m.kind() == QLatin1String("audio") && !telephoneEventOf(m, 48000)) {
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

QString PeerConnection::engineForm(const QString &wireSdp) const
{
    SdpDocument doc = SdpDocument::parse(wireSdp);
    for (SdpMedia &m : doc.media) {
        // webrtcbin never writes telephone-event itself; the engine adds it going out.
        while (auto event = telephoneEventOf(m, 48000))
            removeFormat(m, QString::number(event->payloadType));
        if (m.port() == 0)
            m.setPort(9);
        m.setDirection(TransceiverDirection::sendrecv);
    }
    for (qsizetype i = doc.session.size() - 1; i >= 0; --i) {
        const QString line = doc.session.at(i);
        if (line == QLatin1String("a=sendonly") || line == QLatin1String("a=recvonly") ||
            line == QLatin1String("a=inactive"))
            doc.session.removeAt(i);
    }
    return doc.toString();
}

QString PeerConnection::Private::pendingLocalOffer() const
{
    GstWebRTCSessionDescription *pending = nullptr;
    g_object_get(webrtc, "pending-local-description", &pending, nullptr);
    const QString text = sdpText(pending);
    if (pending)
        gst_webrtc_session_description_free(pending);
    return text;
}

Completion<QString> PeerConnection::Private::createDescription(SdpType type)
{
    const QString what =
        type == SdpType::offer ? QStringLiteral("offer") : QStringLiteral("answer");
    Completion<QString> done;
    track(done, [done] {
        done.fail(std::make_exception_ptr(WebRtcError("the peer connection is closed")));
    });
    GstPromise *promise = makePromise(anchor, [done, what](const GstStructure *reply) {
        const QString error = replyError(reply);
        GstWebRTCSessionDescription *description = nullptr;
        if (error.isEmpty() && reply)
            gst_structure_get(reply, what.toUtf8().constData(), GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                              &description, nullptr);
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
    g_signal_emit_by_name(webrtc, ("create-" + what).toUtf8().constData(), nullptr, promise);
    gst_promise_unref(promise);
    return done;
}

Completion<bool> PeerConnection::Private::applyDescription(const char *signal,
                                                           GstWebRTCSessionDescription *description)
{
    Completion<bool> done;
    track(done, [done] {
        done.fail(std::make_exception_ptr(WebRtcError("the peer connection is closed")));
    });
    GstPromise *promise = makePromise(anchor, [done](const GstStructure *reply) {
        const QString error = reply ? replyError(reply) : QString();
        if (!error.isEmpty())
            done.fail(std::make_exception_ptr(WebRtcError(error.toStdString())));
        else
            done.complete(true);
    });
    g_signal_emit_by_name(webrtc, signal, description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    return done;
}

QCoro::Task<SessionDescription> PeerConnection::createOffer(OfferOptions options)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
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
    if (m_signaling != SignalingState::haveRemoteOffer)
        throw WebRtcError("there is no remote offer to answer");
    QPointer<PeerConnection> self(this);
    co_await waitForSenderCaps();
    if (!self || m_closed)
        throw WebRtcError("the peer connection is closed");
    const QString sdp = co_await d->createDescription(SdpType::answer);
    co_return SessionDescription{SdpType::answer, wireForm(sdp, SdpType::answer, true)};
}

QCoro::Task<void> PeerConnection::waitForSenderCaps()
{
    QPointer<PeerConnection> self(this);
    // A loaded machine takes seconds to start a fresh source or to end a run of tones.
    QElapsedTimer waited;
    waited.start();
    for (int i = 0; waited.elapsed() < kSenderCapsWaitMs; ++i) {
        bool ready = true;
        for (const auto &branch : d->branches) {
            GstCaps *caps = gst_pad_get_current_caps(branch->sinkPad);
            // webrtcbin takes the codec for its descriptions from the last caps it saw.
            const bool codec =
                caps && g_strcmp0(gst_structure_get_string(gst_caps_get_structure(caps, 0),
                                                           "encoding-name"),
                                  "TELEPHONE-EVENT") != 0;
            ready = ready && codec;
            if (caps) {
                gst_caps_unref(caps);
            } else if (i % 4 == 0 && !branch->flowing) {
                // Encoders keep a few frames back; feed blanks until the first packet is out.
                branch->pushBlank();
            }
        }
        // Events share the sender's pad: a description made while they play would offer
        // telephone-event alone.
        for (const auto &t : m_transceivers) {
            if (t->m_sender && t->m_sender->m_dtmf && t->m_sender->m_dtmf->sending())
                ready = false;
        }
        if (ready) {
            co_return;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // A closed connection's pads have lost their caps for good; its caller gives up.
        if (!self || m_closed)
            co_return;
    }
    qCWarning(lcWebRtc) << "no sender codec caps after" << kSenderCapsWaitMs << "ms";
}

QCoro::Task<void> PeerConnection::setLocalDescription(SessionDescription description)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
    const QString engineSdp = engineForm(description.sdp);
    GstWebRTCSessionDescription *gst = toGst(SessionDescription{description.type, engineSdp});
    const Completion<bool> done = d->applyDescription("set-local-description", gst);
    QPointer<PeerConnection> self(this);
    co_await done;
    if (!self)
        co_return;
    d->haveLocal = true;
    d->lastLocalType = description.type;
    d->lastLocalSetup =
        SdpDocument::parse(engineSdp).media.value(0).attribute(QStringLiteral("setup"));
    syncTransceivers();
    m_localWire = SessionDescription{description.type, wireForm(engineSdp, description.type, true)};
    onSignalingState();
    if (description.type == SdpType::answer)
        applyNegotiated();
    onGatheringState();
}

QCoro::Task<void> PeerConnection::setRemoteDescription(SessionDescription description)
{
    assertOwnThread(this);
    if (m_closed)
        throw WebRtcError("the peer connection is closed");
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
    m_remoteMedia = normalized.media;
    m_remoteWire = description;
    syncTransceivers();
    if (description.type == SdpType::offer)
        coverOfferedMedia();
    if (description.type == SdpType::offer) {
        // Send on the payload types the other side offered, so the answer keeps its codecs.
        const SdpDocument doc = SdpDocument::parse(description.sdp);
        const auto owners = orderedForSdp(normalized.sdp);
        for (int i = 0; i < doc.media.size() && i < int(owners.size()); ++i) {
            RtpTransceiver *t = owners.at(i);
            if (!t || !t->m_sender->m_branch || !t->m_sender->m_branch->payloader)
                continue;
            const QString codec = t->m_kind == MediaKind::audio ? QStringLiteral("opus/48000")
                                                                : QStringLiteral("vp8/90000");
            for (const QString &line : doc.media.at(i).lines) {
                if (line.startsWith(QLatin1String("a=rtpmap:")) &&
                    line.section(QLatin1Char(' '), 1).toLower().startsWith(codec)) {
                    const int pt = line.mid(9).section(QLatin1Char(' '), 0, 0).toInt();
                    guint current = 0;
                    g_object_get(t->m_sender->m_branch->payloader, "pt", &current, nullptr);
                    if (pt > 0 && guint(pt) != current)
                        g_object_set(t->m_sender->m_branch->payloader, "pt", guint(pt), nullptr);
                    break;
                }
            }
        }
    }
    onSignalingState();
    if (description.type == SdpType::answer)
        applyNegotiated();
}

void PeerConnection::applyNegotiated()
{
    const bool weOffered = m_remoteWire && m_remoteWire->type == SdpType::answer;
    const auto owners = orderedForSdp(m_localWire ? engineForm(m_localWire->sdp) : QString());
    for (int i = 0; i < m_remoteMedia.size() && i < int(owners.size()); ++i) {
        RtpTransceiver *t = owners.at(i);
        if (!t)
            continue;
        const RemoteMedia &remote = m_remoteMedia.at(i);
        t->m_remoteRejected = remote.port == 0;
        if (t->m_remoteRejected) {
            t->m_current = TransceiverDirection::inactive;
            if (t->m_receiver->track()) {
                t->m_receiver->track()->stop();
                d->leaveRemoteStreams(t->m_receiver->track());
            }
        } else if (weOffered) {
            t->m_current = reversed(remote.direction);
        } else {
            t->m_current = answerDirection(t->m_direction, remote.direction);
        }
        t->updateFlow();
    }
    m_telephoneEvent.reset();
    for (const RemoteMedia &remote : m_remoteMedia) {
        if (remote.kind == QLatin1String("audio") && remote.port != 0 && remote.telephoneEvent) {
            m_telephoneEvent = remote.telephoneEvent;
            break;
        }
    }
    d->tap.payloadType = m_telephoneEvent ? m_telephoneEvent->payloadType : -1;
    d->tap.clockRate = m_telephoneEvent ? m_telephoneEvent->clockRate : 8000;
}

std::optional<SessionDescription> PeerConnection::localDescription() const
{
    if (!m_localWire)
        return std::nullopt;
    GstWebRTCSessionDescription *current = nullptr;
    g_object_get(d->webrtc, "local-description", &current, nullptr);
    if (!current)
        return m_localWire;
    QString engineSdp = sdpText(current);
    gst_webrtc_session_description_free(current);
    {
        // A description made after gathering (a re-offer, a later answer) comes without
        // candidates; the transport is the same, so are its candidates.
        SdpDocument doc = SdpDocument::parse(engineSdp);
        bool changed = false;
        for (int i = 0; i < doc.media.size(); ++i) {
            SdpMedia &m = doc.media[i];
            if (m.port() == 0 || m.hasAttribute(QStringLiteral("candidate")))
                continue;
            const QStringList known = m_localCandidates.value(i, m_localCandidates.value(0));
            for (const QString &candidate : known)
                m.lines.append(QStringLiteral("a=") + candidate);
            changed = changed || !known.isEmpty();
        }
        if (changed)
            engineSdp = doc.toString();
    }
    if (m_config.loopbackOnly) {
        SdpDocument doc = SdpDocument::parse(engineSdp);
        for (SdpMedia &m : doc.media) {
            for (qsizetype i = m.lines.size() - 1; i >= 0; --i) {
                if (m.lines.at(i).startsWith(QLatin1String("a=candidate:")) &&
                    !isLoopback(m.lines.at(i).mid(2)))
                    m.lines.removeAt(i);
            }
        }
        engineSdp = doc.toString();
    }
    return SessionDescription{m_localWire->type, wireForm(engineSdp, m_localWire->type, true)};
}

std::optional<SessionDescription> PeerConnection::remoteDescription() const
{
    return m_remoteWire;
}

void PeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    assertOwnThread(this);
    if (m_closed)
        return;
    QString text = candidate.candidate;
    if (text.startsWith(QLatin1String("a=")))
        text = text.mid(2);
    if (m_config.loopbackOnly && !text.isEmpty() && !isLoopback(text))
        return;
    // An empty candidate (end of candidates) is passed on as such.
    g_signal_emit_by_name(d->webrtc, "add-ice-candidate", guint(candidate.sdpMLineIndex),
                          text.isEmpty() ? nullptr : text.toUtf8().constData());
}

QCoro::Task<void> PeerConnection::waitForGathering()
{
    if (m_closed || m_gathering == IceGatheringState::complete)
        co_return;
    // A one-shot result, not a wait on the state signal: gathering can start and end within one
    // turn, and each queued emission would resume a signal wait, the second one a dead frame.
    const Completion<bool> done;
    d->gatheringWaiters.push_back(done);
    co_await done;
}

void PeerConnection::releaseGatheringWaiters()
{
    for (const Completion<bool> &waiter : std::exchange(d->gatheringWaiters, {})) {
        // Waiting coroutines resume later, never inside a state change, close() or the
        // destructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.complete(true); },
            Qt::QueuedConnection);
    }
}

// --- states and callbacks --------------------------------------------------------------------

void PeerConnection::onCandidate(int mline, const QString &candidate)
{
    if (m_closed)
        return;
    if (m_config.loopbackOnly && !isLoopback(candidate))
        return;
    QStringList &known = m_localCandidates[mline];
    if (known.contains(candidate))
        return;
    known.append(candidate);
    QString mid;
    for (const auto &t : m_transceivers) {
        if (t->mlineIndex() == mline)
            mid = t->mid();
    }
    Q_EMIT iceCandidate(IceCandidate{candidate, mid, mline});
}

void PeerConnection::reportDescribedCandidates()
{
    // The end of gathering may overtake the reports of its last candidates, which cross from
    // another thread; the candidates are in webrtcbin's description already.
    GstWebRTCSessionDescription *current = nullptr;
    g_object_get(d->webrtc, "local-description", &current, nullptr);
    if (!current)
        return;
    const SdpDocument doc = SdpDocument::parse(sdpText(current));
    gst_webrtc_session_description_free(current);
    for (int i = 0; i < doc.media.size(); ++i) {
        for (const QString &line : doc.media.at(i).lines) {
            if (line.startsWith(QLatin1String("a=candidate:")))
                onCandidate(i, line.mid(2));
        }
    }
}

void PeerConnection::setGathering(IceGatheringState state)
{
    if (state == m_gathering)
        return;
    m_gathering = state;
    if (state == IceGatheringState::gathering)
        m_gatheringCap.start(m_config.gatheringTimeout);
    else
        m_gatheringCap.stop();
    if (state == IceGatheringState::complete) {
        releaseGatheringWaiters();
        Q_EMIT iceCandidate(IceCandidate{});
    }
    Q_EMIT iceGatheringStateChanged(state);
}

void PeerConnection::onGatheringState()
{
    if (m_closed)
        return;
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(d->webrtc, "ice-gathering-state", &state, nullptr);
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
        // After the cap has passed, webrtcbin's own late states change nothing.
        if (m_gathering == IceGatheringState::newState)
            setGathering(IceGatheringState::gathering);
        break;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE:
        if (m_gathering == IceGatheringState::newState)
            setGathering(IceGatheringState::gathering);
        reportDescribedCandidates();
        setGathering(IceGatheringState::complete);
        break;
    default:
        break;
    }
}

void PeerConnection::onIceState()
{
    if (m_closed)
        return;
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(d->webrtc, "ice-connection-state", &state, nullptr);
    IceConnectionState mapped = IceConnectionState::newState;
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        mapped = IceConnectionState::checking;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        mapped = IceConnectionState::connected;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        mapped = IceConnectionState::completed;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        mapped = IceConnectionState::failed;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        mapped = IceConnectionState::disconnected;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
        mapped = IceConnectionState::closed;
        break;
    default:
        break;
    }
    if (mapped != m_ice) {
        m_ice = mapped;
        Q_EMIT iceConnectionStateChanged(mapped);
    }
}

void PeerConnection::onConnectionState()
{
    if (m_closed)
        return;
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(d->webrtc, "connection-state", &state, nullptr);
    PeerConnectionState mapped = PeerConnectionState::newState;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        mapped = PeerConnectionState::connecting;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        mapped = PeerConnectionState::connected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        mapped = PeerConnectionState::disconnected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        mapped = PeerConnectionState::failed;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        mapped = PeerConnectionState::closed;
        break;
    default:
        break;
    }
    if (mapped != m_connection) {
        m_connection = mapped;
        Q_EMIT connectionStateChanged(mapped);
    }
}

void PeerConnection::onSignalingState()
{
    if (m_closed)
        return;
    GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(d->webrtc, "signaling-state", &state, nullptr);
    SignalingState mapped = SignalingState::stable;
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
        mapped = SignalingState::haveLocalOffer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
        mapped = SignalingState::haveRemoteOffer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
        mapped = SignalingState::haveLocalPranswer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
        mapped = SignalingState::haveRemotePranswer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED:
        mapped = SignalingState::closed;
        break;
    default:
        break;
    }
    if (mapped != m_signaling) {
        m_signaling = mapped;
        Q_EMIT signalingStateChanged(mapped);
    }
}

void PeerConnection::onPadAdded(GstPad *pad)
{
    const std::optional<gulong> held = d->takeHeld(pad);
    if (!held)
        return; // closing let it go
    const gulong blockingProbe = *held;
    if (m_closed) {
        gst_pad_remove_probe(pad, blockingProbe);
        return;
    }
    GstWebRTCRTPTransceiver *gst = nullptr;
    g_object_get(pad, "transceiver", &gst, nullptr);
    RtpTransceiver *owner = nullptr;
    for (const auto &t : m_transceivers) {
        if (t->m_gst == gst)
            owner = t.get();
    }
    if (!owner && gst) {
        syncTransceivers();
        for (const auto &t : m_transceivers) {
            if (t->m_gst == gst)
                owner = t.get();
        }
    }
    if (gst)
        gst_object_unref(gst);

    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const QString media = s ? QString::fromUtf8(gst_structure_get_string(s, "media")) : QString();
    const QString encoding =
        s ? QString::fromUtf8(gst_structure_get_string(s, "encoding-name")) : QString();
    guint ssrc = 0;
    const bool hasSsrc = s && gst_structure_get_uint(s, "ssrc", &ssrc);
    if (caps)
        gst_caps_unref(caps);
    const MediaKind kind = media == QLatin1String("video") ? MediaKind::video : MediaKind::audio;

    if (encoding.compare(QLatin1String("TELEPHONE-EVENT"), Qt::CaseInsensitive) == 0) {
        // Events are read where the RTP enters (see EventTap); the pad itself only drains.
        GstElement *drain = gst_element_factory_make("fakesink", nullptr);
        g_object_set(drain, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(d->pipeline), drain);
        GstPad *sinkPad = gst_element_get_static_pad(drain, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        gst_element_sync_state_with_parent(drain);
        gst_pad_remove_probe(pad, blockingProbe);
        return;
    }
    const QString decoder = decoderFor(encoding);
    QString description;
    if (decoder.isEmpty()) {
        qCWarning(lcWebRtc) << "no decoder for" << encoding << "- received media is dropped";
        description = QStringLiteral("fakesink sync=false");
    } else if (kind == MediaKind::audio) {
        // "echo" holds the place of the echo probe, in the format the probe takes.
        description =
            QStringLiteral("queue ! %1 ! audioconvert ! audioresample ! volume name=vol "
                           "! audioconvert ! audioresample ! %2 ! identity name=echo ! "
                           "audioconvert ! audioresample ! %3")
                .arg(decoder, audioTrackCaps(), audioSinkDescription(m_options.audioOutput));
    } else {
        description =
            QStringLiteral("queue ! %1 ! videoconvert ! video/x-raw,format=RGBx ! appsink "
                           "name=rgb sync=false max-buffers=1 drop=true")
                .arg(decoder);
    }
    GError *error = nullptr;
    GstElement *bin =
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        qCWarning(lcWebRtc) << "cannot build the receiver:" << (error ? error->message : "");
        g_clear_error(&error);
        bin = gst_element_factory_make("fakesink", nullptr);
    }

    const QString trackId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    MediaStreamTrackPtr track = MediaStreamTrackFactory::createRemote(kind, trackId);
    auto *td = track->d_func();
    if (GstElement *device =
            GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), "device") : nullptr) {
        g_object_set(device, "device", m_options.audioOutput.toUtf8().constData(), nullptr);
        gst_object_unref(device);
    }
    if (GstElement *vol = GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), "vol") : nullptr)
        td->volume = vol; // keeps the reference
    if (GstElement *slot = GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), "echo") : nullptr) {
        // The first remote audio is what the call plays: the probe goes there, once.
        if (d->echoProbe && !d->echoProbePlaced)
            d->echoProbePlaced = replaceElement(GST_BIN(bin), slot, d->echoProbe);
        gst_object_unref(slot);
    }
    if (GstElement *cap =
            GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), "capture") : nullptr) {
        feedTrackFromSink<&MediaStreamTrack::Private::deliverAudio>(cap, td);
        gst_object_unref(cap);
    }
    if (GstElement *rgb = GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), "rgb") : nullptr) {
        feedTrackFromSink<&MediaStreamTrack::Private::deliverRgbFrame>(rgb, td);
        gst_object_unref(rgb);
    }
    d->remoteTracks.push_back(track);
    if (hasSsrc)
        d->remoteBySsrc[ssrc] = track;

    gst_bin_add(GST_BIN(d->pipeline), bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    if (sink) {
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }
    gst_element_sync_state_with_parent(bin);
    // The data held since the pad appeared now flows into the decoder.
    gst_pad_remove_probe(pad, blockingProbe);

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

QCoro::Task<RtcStatsReport> PeerConnection::getStats()
{
    assertOwnThread(this);
    if (m_closed)
        co_return RtcStatsReport{};
    Completion<RtcStatsReport> done;
    d->track(done, [done] { done.complete(RtcStatsReport{}); });
    GstPromise *promise = makePromise(d->anchor, [done](const GstStructure *reply) {
        RtcStatsReport report;
        if (reply) {
            gst_structure_foreach(
                reply,
                [](GQuark field, const GValue *value, gpointer data) -> gboolean {
                    if (!GST_VALUE_HOLDS_STRUCTURE(value))
                        return TRUE;
                    const GstStructure *stat = gst_value_get_structure(value);
                    RtcStats entry;
                    entry.id = QString::fromUtf8(g_quark_to_string(field));
                    gst_structure_foreach(
                        stat,
                        [](GQuark name, const GValue *v, gpointer out) -> gboolean {
                            auto *e = static_cast<RtcStats *>(out);
                            e->values.insert(camelCase(g_quark_to_string(name)), fromGValue(v));
                            return TRUE;
                        },
                        &entry);
                    entry.type = entry.values.value(QStringLiteral("type")).toString();
                    static_cast<RtcStatsReport *>(data)->append(entry);
                    return TRUE;
                },
                &report);
        }
        done.complete(report);
    });
    g_signal_emit_by_name(d->webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
    QPointer<PeerConnection> self(this);
    RtcStatsReport report = co_await done;
    if (!self)
        co_return report;
    // Once a second media section exists, webrtcbin labels every stream with the kind of one
    // of them; a received stream's kind is known here by its SSRC. webrtcbin does not count
    // decoded frames either; the receivers do.
    std::vector<RtcStats *> videoInbound;
    for (RtcStats &entry : report) {
        if (entry.type != QLatin1String("inbound-rtp"))
            continue;
        const quint32 ssrc = entry.values.value(QStringLiteral("ssrc")).toUInt();
        if (auto it = d->remoteBySsrc.find(ssrc); it != d->remoteBySsrc.end())
            entry.values.insert(QStringLiteral("kind"), toWire(it->second->kind()));
        else if (!entry.values.contains(QStringLiteral("kind")))
            entry.values.insert(QStringLiteral("kind"),
                                entry.values.value(QStringLiteral("mediaType")));
        if (entry.values.value(QStringLiteral("kind")).toString() == QLatin1String("video"))
            videoInbound.push_back(&entry);
    }
    for (RtcStats *entry : videoInbound) {
        const quint32 ssrc = entry->values.value(QStringLiteral("ssrc")).toUInt();
        auto it = d->remoteBySsrc.find(ssrc);
        quint64 frames = 0;
        if (it != d->remoteBySsrc.end()) {
            frames = it->second->framesDecoded();
        } else if (videoInbound.size() == 1) {
            for (const auto &t : d->remoteTracks) {
                if (t->kind() == MediaKind::video)
                    frames += t->framesDecoded();
            }
        }
        entry->values.insert(QStringLiteral("framesDecoded"), QVariant::fromValue(frames));
    }
    co_return report;
}

} // namespace halvestra::webrtc
