#include "platform/webrtc/send_branch.h"

#include "platform/webrtc/peer_connection_private.h"
#include "platform/webrtc/track_private.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <cstring>

namespace halvestra::webrtc {

namespace {

constexpr qint64 kSenderCapsWaitMs = 10000;

constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kVideoFps = 30;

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

QString branchDescription(MediaKind kind, const SendCodec &codec)
{
    if (kind == MediaKind::audio)
        return QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                              "caps=\"") +
               audioTrackCaps() +
               QStringLiteral("\" ! queue max-size-time=200000000 leaky=downstream ! "
                              "audioconvert ! ") +
               encoderFor(codec) +
               QStringLiteral(" ! rtpdtmfmux name=mux ! queue "
                              // No caps until the first event: webrtcbin would take them for
                              // the codec of the m-line.
                              "appsrc name=dtmf is-live=true format=time "
                              "do-timestamp=true ! mux.");
    return QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                          "caps=\"") +
           videoTrackCaps(kVideoWidth, kVideoHeight, kVideoFps) +
           QStringLiteral("\" ! queue max-size-buffers=2 leaky=downstream ! "
                          "videoconvert ! ") +
           encoderFor(codec) + QStringLiteral(" ! queue");
}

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
        const auto clock = GstRef<GstClock>::adopt(gst_element_get_clock(appsrc));
        if (!clock) {
            GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
            return;
        }
        const GstClockTime now =
            gst_clock_get_time(clock.get()) - gst_element_get_base_time(appsrc);
        shift = GST_CLOCK_DIFF(pts, now);
    }
    const GstClockTimeDiff shifted = GstClockTimeDiff(pts) + *shift;
    GST_BUFFER_PTS(buffer) = shifted >= 0 ? GstClockTime(shifted) : GST_CLOCK_TIME_NONE;
}

} // namespace

SendCodec sendCodecFor(MediaKind kind, const QString &preferredAudio, const RemoteMedia *offered)
{
    if (offered) {
        for (const auto &[pt, name] : offered->codecs) {
            if (auto codec = codecByName(name, pt))
                return *codec;
        }
    }
    return defaultCodec(kind, preferredAudio);
}

std::shared_ptr<SenderBranch> SenderBranch::create(MediaKind kind, const SendCodec &codec,
                                                   GstElement *pipeline, GstRef<GstPad> sink)
{
    auto branch = std::make_shared<SenderBranch>();
    branch->kind = kind;
    branch->clockRate = codec.clockRate;
    branch->sinkPad = std::move(sink);
    GError *error = nullptr;
    branch->bin = gst_parse_bin_from_description(
        branchDescription(kind, codec).toUtf8().constData(), TRUE, &error);
    if (!branch->bin) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw WebRtcError("cannot build the sender: " + text.toStdString());
    }
    GstBin *bin = GST_BIN(branch->bin);
    branch->appsrc = GstRef<GstElement>::adopt(gst_bin_get_by_name(bin, "src"));
    branch->payloader = GstRef<GstElement>::adopt(gst_bin_get_by_name(bin, "pay"));
    branch->dtmfSource = GstRef<GstElement>::adopt(gst_bin_get_by_name(bin, "dtmf"));
    gst_bin_add(GST_BIN(pipeline), branch->bin);

    const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(branch->bin, "src"));
    if (gst_pad_link(src.get(), branch->sinkPad.get()) != GST_PAD_LINK_OK)
        throw WebRtcError("cannot link the sender to webrtcbin");
    gst_element_sync_state_with_parent(branch->bin);
    // Blank media sets the caps, so offers and answers know the codec before any track.
    branch->pushBlank();
    return branch;
}

SenderBranch::~SenderBranch()
{
    detachTrack();
}

void SenderBranch::pushBlank()
{
    GstRef<GstCaps> caps;
    g_object_get(appsrc.get(), "caps", caps.out(), nullptr);
    GstBuffer *blank = nullptr;
    if (kind == MediaKind::audio) {
        blank = gst_buffer_new_allocate(nullptr, 960 * 2, nullptr);
        gst_buffer_memset(blank, 0, 0, 960 * 2);
    } else {
        GstVideoInfo info;
        gst_video_info_from_caps(&info, caps.get());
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
    gst_app_src_push_buffer(GST_APP_SRC(appsrc.get()), blank);
}

void SenderBranch::feedFrom(const MediaStreamTrackPtr &local)
{
    detachTrack();
    if (!local || local->isRemote())
        return;
    track = local;
    // The consumer holds the branch: a buffer on its way keeps its appsrc.
    consumerKey = local->d_func()->addConsumer(
        [branch = shared_from_this(),
         shift = std::optional<GstClockTimeDiff>()](GstBuffer *buffer) mutable {
            if (!branch->flowing)
                return;
            GstBuffer *copy = gst_buffer_copy(buffer);
            shiftIntoCallTime(copy, branch->appsrc.get(), shift);
            gst_app_src_push_buffer(GST_APP_SRC(branch->appsrc.get()), copy);
        });
}

void SenderBranch::detachTrack()
{
    if (track && consumerKey)
        track->d_func()->removeConsumer(consumerKey);
    consumerKey = 0;
    track.reset();
}

// --- the sender's side of the peer connection -------------------------------------------------

void RtpSender::replaceTrack(const MediaStreamTrackPtr &track)
{
    if (track && track->kind() != m_kind)
        throw WebRtcError("a track of the other kind cannot replace this sender's track");
    m_track = track;
    if (m_branch) // else connected when the transceiver gets its place in webrtcbin
        m_branch->feedFrom(track);
}

void PeerConnection::attachSenderBranch(RtpTransceiver *t, GstRef<GstPad> sink,
                                        const RemoteMedia *offered)
{
    const SendCodec codec = sendCodecFor(t->m_kind, m_options.audioCodec, offered);
    auto branch = SenderBranch::create(t->m_kind, codec, d->pipeline.get(), std::move(sink));
    t->m_sender->m_branch = branch;
    if (branch->dtmfSource)
        t->m_sender->m_dtmf =
            std::make_unique<DtmfSender>(this, branch->dtmfSource.get(), d->pipeline.get());
    d->branches.push_back(branch);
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
            const auto caps =
                GstRef<GstCaps>::adopt(gst_pad_get_current_caps(branch->sinkPad.get()));
            // webrtcbin takes the codec for its descriptions from the last caps it saw.
            const bool codec =
                caps && g_strcmp0(gst_structure_get_string(gst_caps_get_structure(caps.get(), 0),
                                                           "encoding-name"),
                                  "TELEPHONE-EVENT") != 0;
            ready = ready && codec;
            // Encoders keep a few frames back; feed blanks until the first packet is out.
            if (!caps && i % 4 == 0 && !branch->flowing)
                branch->pushBlank();
        }
        // Events share the sender's pad: a description made while they play would offer
        // telephone-event alone.
        for (const auto &t : m_transceivers) {
            if (t->m_sender && t->m_sender->m_dtmf && t->m_sender->m_dtmf->sending())
                ready = false;
        }
        if (ready)
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // A closed connection's pads have lost their caps for good; its caller gives up.
        if (!self || m_closed)
            co_return;
    }
    qCWarning(lcWebRtc) << "no sender codec caps after" << kSenderCapsWaitMs << "ms";
}

} // namespace halvestra::webrtc
