/*
 * Builds the capture pipelines of local tracks and carries their samples to whoever uses them. A
 * source feeds a parsed bin that ends in appsinks; their samples enter Private's deliver
 * functions, which pass encoder-side buffers straight to the registered consumers and post preview
 * images and PCM through the anchor to the Qt thread. Remote tracks have no pipeline here and
 * start as bare records. The enabled, live and renderer fields decide what each delivery does,
 * while the consumer map has its own mutex because it is used from both sides. MediaStream only
 * groups shared track pointers.
 */
#include "platform/webrtc/media_stream.h"

#include "platform/webrtc/track_private.h"

#include <QUuid>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cstring>

namespace halvestra::webrtc {

// One second in this format is 96000 bytes (48000 samples of 2 bytes, one channel). deliverAudio()
// reports the same rate as a constant, so a change here has to be made there too.
QString audioTrackCaps()
{
    return QStringLiteral("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

// With 640, 480 and 30 the result reads width=640,height=480,framerate=30/1. These are fixed
// values, so the scaler and rate converter before this filter must produce exactly this size and
// rate whatever the source offers.
QString videoTrackCaps(int width, int height, int fps)
{
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1,"
                          "pixel-aspect-ratio=1/1")
        .arg(width)
        .arg(height)
        .arg(fps);
}

MediaStreamTrack::MediaStreamTrack()
    : d(std::make_unique<Private>())
{
    d->anchor = std::make_shared<LoopAnchor>(this);
}

MediaStreamTrack::~MediaStreamTrack()
{
    // Detaching comes first so that frames already queued for the Qt thread no longer reach this
    // object. Setting the pipeline to NULL then ends its streaming threads while Private, which
    // their callbacks use, still exists.
    d->anchor->detach();
    if (d->pipeline)
        gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
}

QString MediaStreamTrack::id() const
{
    return d->id;
}

MediaKind MediaStreamTrack::kind() const
{
    return d->kind;
}

QString MediaStreamTrack::label() const
{
    return d->label;
}

bool MediaStreamTrack::isRemote() const
{
    return d->remote;
}

bool MediaStreamTrack::isLive() const
{
    return d->live;
}

bool MediaStreamTrack::enabled() const
{
    return d->enabled;
}

void MediaStreamTrack::setEnabled(bool enabled)
{
    if (d->enabled == enabled)
        return;
    // A local track needs no pipeline change: deliverCaptured() reads this flag for each sample,
    // so the switch takes effect with the next one.
    d->enabled = enabled;
    if (d->volume)
        g_object_set(d->volume.get(), "mute", !enabled, nullptr);
    Q_EMIT enabledChanged(enabled);
}

void MediaStreamTrack::stop()
{
    // A second stop returns here, so ended() is emitted once.
    if (!d->live)
        return;
    d->live = false;
    // This must happen before consumersMutex is taken. Going to NULL waits for the streaming
    // threads, and one of them may itself be waiting for that mutex in deliverCaptured(); holding
    // it here would deadlock.
    if (d->pipeline)
        gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
    if (d->volume)
        g_object_set(d->volume.get(), "mute", TRUE, nullptr); // an ended remote track is not heard
    {
        std::lock_guard lock(d->consumersMutex);
        d->consumers.clear();
    }
    // The lock is released by now, so a slot may call back into removeConsumer().
    Q_EMIT ended();
}

quint64 MediaStreamTrack::framesDecoded() const
{
    return d->frames;
}

int MediaStreamTrack::renderers() const
{
    return d->renderers;
}

void MediaStreamTrack::attachRenderer()
{
    // While this count is zero, deliverRgbFrame() skips the image copy, so each attach needs
    // exactly one matching detach.
    ++d->renderers;
}

void MediaStreamTrack::detachRenderer()
{
    --d->renderers;
}

int MediaStreamTrack::Private::addConsumer(std::function<void(GstBuffer *)> consumer)
{
    std::lock_guard lock(consumersMutex);
    // Keys only count up and are not reused, so a key kept after its removal cannot remove a later
    // consumer.
    const int key = nextConsumer++;
    consumers.emplace(key, std::move(consumer));
    return key;
}

void MediaStreamTrack::Private::removeConsumer(int key)
{
    std::lock_guard lock(consumersMutex);
    // An unknown key is ignored, which covers a consumer that removes itself after stop() has
    // cleared the map.
    consumers.erase(key);
}

namespace {

// Silence or a black frame of the same size, for a disabled track: the receiver keeps getting
// media, only without content.
GstBuffer *blankLike(GstBuffer *buffer, MediaKind kind, const GstVideoInfo *info)
{
    // The blank has the size, timestamps and flags of the original, so downstream timing does not
    // change when the track is disabled. The caller owns the returned buffer.
    GstBuffer *blank = gst_buffer_new_allocate(nullptr, gst_buffer_get_size(buffer), nullptr);
    gst_buffer_copy_into(blank, buffer, GST_BUFFER_COPY_METADATA, 0, -1);
    if (kind == MediaKind::audio || !info) {
        // Zero bytes are silence in signed 16-bit audio.
        gst_buffer_memset(blank, 0, 0, gst_buffer_get_size(blank));
        return blank;
    }
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, info, blank, GST_MAP_WRITE)) {
        for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
            // Black in I420 is luma 16 with both chroma planes at the neutral 128; zeros in all
            // planes would show green. For 640x480 the loop fills 480 rows of luma, then 240 rows
            // in each chroma plane, row padding included.
            const int value = plane == 0 ? 16 : 128;
            auto *data = static_cast<guint8 *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
            const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
            std::memset(data, value, size_t(stride) * size_t(rows));
        }
        gst_video_frame_unmap(&frame);
    }
    return blank;
}

} // namespace

void MediaStreamTrack::Private::deliverCaptured(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!buffer || !live)
        return;
    if (kind == MediaKind::video) {
        // Parsed once and kept: the caps filter fixes the format for the life of the bin, and
        // replaceSource() keeps that bin.
        if (!videoInfoKnown) {
            if (GstCaps *caps = gst_sample_get_caps(sample))
                videoInfoKnown = gst_video_info_from_caps(&videoInfo, caps);
        }
        ++frames;
    }
    // All consumers get the same buffer, and this reference ends with the function, so a consumer
    // that keeps the buffer must take its own.
    const GstRef<GstBuffer> outgoing =
        enabled ? GstRef<GstBuffer>::share(buffer)
                : GstRef<GstBuffer>::adopt(
                      blankLike(buffer, kind, videoInfoKnown ? &videoInfo : nullptr));
    // The lock is held during the calls, so once removeConsumer() returns, that consumer is no
    // longer running. A slow consumer holds up the capture thread and the other consumers.
    std::lock_guard lock(consumersMutex);
    for (auto &[key, consumer] : consumers)
        consumer(outgoing.get());
}

void MediaStreamTrack::Private::deliverRgbFrame(GstSample *sample)
{
    // Local frames are already counted in deliverCaptured(); counting them on the preview branch
    // too would double the figure.
    if (remote)
        ++frames;
    if (renderers <= 0 || !enabled)
        return;
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    QImage image(width, height, QImage::Format_RGBX8888);
    const auto *src = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    // Rows are copied one by one because the source stride may include padding that QImage does
    // not share. At 4 bytes a pixel, a row 640 wide is 2560 bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), src + row * stride, size_t(width) * 4);
    gst_video_frame_unmap(&frame);
    anchor->post([this, image = std::move(image)] {
        // Runs on the Qt thread; the track is alive because the anchor still targets it.
        auto *track = static_cast<MediaStreamTrack *>(anchorTarget);
        Q_EMIT track->frameReady(image);
    });
}

void MediaStreamTrack::Private::deliverAudio(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // This constructor copies the bytes, so the buffer can be unmapped before the Qt thread sees
    // them.
    QByteArray pcm(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buffer, &map);
    anchor->post([this, pcm = std::move(pcm)] {
        auto *track = static_cast<MediaStreamTrack *>(anchorTarget);
        Q_EMIT track->audioSamples(pcm, 48000);
    });
}

MediaStreamTrackPtr MediaStreamTrackFactory::createLocalAudio(const QString &label,
                                                              GstElement *source,
                                                              const VoiceProcessing &voice)
{
    // The processor takes 48 kHz S16LE, the track's own format.
    const QString description = QStringLiteral("audioconvert ! audioresample ! %1 ! %2appsink "
                                               "name=out sync=false max-buffers=8 drop=true")
                                    .arg(audioTrackCaps(), voice.chain());
    // The chain text stands directly before appsink in the description, so a non-empty one must
    // bring its own closing link mark.
    return createLocal(MediaKind::audio, label, source, description, &voice);
}

MediaStreamTrackPtr MediaStreamTrackFactory::createLocalVideo(const QString &label,
                                                              GstElement *source, int width,
                                                              int height, int fps)
{
    // Each branch has its own leaky queue that drops old frames, so a slow preview does not stall
    // the frames going to consumers, or the reverse.
    const QString description =
        QStringLiteral("videoconvert ! videoscale ! videorate ! %1 ! tee name=t "
                       "t. ! queue max-size-buffers=2 leaky=downstream ! appsink "
                       "name=out sync=false max-buffers=2 drop=true "
                       // The preview branch always runs: a dropping valve there fails the
                       // tee's caps negotiation for both branches.
                       "t. ! queue max-size-buffers=2 leaky=downstream ! videoconvert ! "
                       "video/x-raw,format=RGBx ! appsink name=rgb sync=false "
                       "max-buffers=1 drop=true")
            .arg(videoTrackCaps(width, height, fps));
    return createLocal(MediaKind::video, label, source, description, nullptr);
}

// Takes over the source, also when it fails. An exception after the pipeline is set destroys the
// track, whose destructor shuts the pipeline down.
MediaStreamTrackPtr MediaStreamTrackFactory::createLocal(MediaKind kind, const QString &label,
                                                         GstElement *source,
                                                         const QString &description,
                                                         const VoiceProcessing *voice)
{
    ensureGstInitialized();
    MediaStreamTrackPtr track(new MediaStreamTrack());
    auto *d = track->d.get();
    d->anchorTarget = track.get();
    d->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    d->label = label;
    d->kind = kind;

    GError *error = nullptr;
    // TRUE turns the unlinked ends of the description into ghost pads, which lets the source link
    // to the bin as if it were one element.
    GstElement *bin =
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        GstRef<GstElement>::sink(source).reset(); // a source nobody takes
        throw WebRtcError("cannot build capture: " + text.toStdString());
    }
    if (voice)
        voice->configure(bin);
    d->pipeline = GstRef<GstElement>::adopt(gst_pipeline_new(nullptr));
    gst_bin_add_many(GST_BIN(d->pipeline.get()), source, bin, nullptr);
    // Source and bin are borrowed pointers: the pipeline owns both, and they stay valid while they
    // remain in it.
    d->source = source;
    d->convert = bin;
    if (!gst_element_link(source, bin)) {
        throw WebRtcError("cannot link capture source");
    }
    const auto out = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(bin), "out"));
    // The sinks are connected before the pipeline plays, so the first samples are not missed.
    feedTrackFromSink<&MediaStreamTrack::Private::deliverCaptured>(out.get(), d);
    if (kind == MediaKind::video) {
        const auto rgb = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(bin), "rgb"));
        feedTrackFromSink<&MediaStreamTrack::Private::deliverRgbFrame>(rgb.get(), d);
    }
    if (gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw WebRtcError("cannot start capture from " + label.toStdString());
    return track;
}

// Swaps only the source: the bin, its sinks and the registered consumers stay, so senders continue
// without attaching again. When it returns false after the first check, the old source is already
// gone.
bool MediaStreamTrackFactory::replaceSource(const MediaStreamTrackPtr &track, GstElement *source,
                                            const QString &label)
{
    auto *d = track ? track->d.get() : nullptr;
    if (!d || !d->pipeline || !d->live) {
        GstRef<GstElement>::sink(source).reset(); // a source nobody takes
        return false;
    }
    // The old source must be in NULL before it leaves the pipeline, since the removal may drop its
    // last reference.
    gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
    gst_element_unlink(d->source, d->convert);
    gst_bin_remove(GST_BIN(d->pipeline.get()), d->source);
    gst_bin_add(GST_BIN(d->pipeline.get()), source);
    d->source = source;
    d->label = label;
    const bool linked = gst_element_link(source, d->convert);
    return linked &&
           gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

// With no pipeline set, such a track is refused by replaceSource(), and the caller's id doubles as
// its label.
MediaStreamTrackPtr MediaStreamTrackFactory::createRemote(MediaKind kind, const QString &id)
{
    MediaStreamTrackPtr track(new MediaStreamTrack());
    auto *d = track->d.get();
    d->anchorTarget = track.get();
    d->id = id;
    d->label = id;
    d->kind = kind;
    d->remote = true;
    return track;
}

MediaStream::MediaStream(QString id)
    : m_id(std::move(id))
{}

std::vector<MediaStreamTrackPtr> MediaStream::audioTracks() const
{
    std::vector<MediaStreamTrackPtr> out;
    for (const auto &t : m_tracks) {
        if (t->kind() == MediaKind::audio)
            out.push_back(t);
    }
    return out;
}

std::vector<MediaStreamTrackPtr> MediaStream::videoTracks() const
{
    std::vector<MediaStreamTrackPtr> out;
    for (const auto &t : m_tracks) {
        if (t->kind() == MediaKind::video)
            out.push_back(t);
    }
    return out;
}

void MediaStream::addTrack(const MediaStreamTrackPtr &track)
{
    // Null and duplicate tracks are dropped here, the only place that fills the list, so the other
    // methods can use its entries unchecked.
    if (track && std::find(m_tracks.begin(), m_tracks.end(), track) == m_tracks.end())
        m_tracks.push_back(track);
}

void MediaStream::removeTrack(const MediaStreamTrackPtr &track)
{
    // Removing a track does not stop it, and one that is not listed is ignored.
    m_tracks.erase(std::remove(m_tracks.begin(), m_tracks.end(), track), m_tracks.end());
}

void MediaStream::stop()
{
    // Stopped tracks stay in the list. Tracks are shared, so one that also belongs to another
    // stream ends there too.
    for (const auto &t : m_tracks)
        t->stop();
}

} // namespace halvestra::webrtc
