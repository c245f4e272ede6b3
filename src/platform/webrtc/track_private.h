#pragma once

// Engine-internal side of MediaStreamTrack: the GStreamer parts and the senders it feeds.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/voice_processing.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace halvestra::webrtc {

// Raw formats between a local track and its senders: fixed, so a sender's encoder never
// renegotiates when its track is replaced.
QString audioTrackCaps();
QString videoTrackCaps(int width, int height, int fps);

struct MediaStreamTrack::Private
{
    QString id;
    QString label;
    MediaKind kind = MediaKind::audio;
    bool remote = false;
    std::atomic<bool> enabled{true};
    std::atomic<bool> live{true};
    std::atomic<quint64> frames{0};
    std::atomic<int> renderers{0};
    std::shared_ptr<LoopAnchor> anchor;
    QObject *anchorTarget = nullptr;

    // Local capture.
    GstRef<GstElement> pipeline;
    GstElement *source = nullptr;  // owned by the pipeline
    GstElement *convert = nullptr; // the bin behind the source, owned by the pipeline
    std::mutex consumersMutex;
    std::map<int, std::function<void(GstBuffer *)>> consumers;
    int nextConsumer = 1;
    GstVideoInfo videoInfo{};
    bool videoInfoKnown = false;

    // Remote playback.
    GstRef<GstElement> volume;
    bool captureAudio = false;

    int addConsumer(std::function<void(GstBuffer *)> consumer);
    void removeConsumer(int id);
    void deliverCaptured(GstSample *sample);
    void deliverRgbFrame(GstSample *sample);
    void deliverAudio(GstSample *sample);
};

// Hands every sample the appsink `sink` pulls to `deliver` on `track`, on the streaming thread.
template<void (MediaStreamTrack::Private::*deliver)(GstSample *)>
void feedTrackFromSink(GstElement *sink, MediaStreamTrack::Private *track)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *appsink, gpointer data) {
        const auto sample = GstRef<GstSample>::adopt(gst_app_sink_pull_sample(appsink));
        if (!sample)
            return GST_FLOW_EOS;
        (static_cast<MediaStreamTrack::Private *>(data)->*deliver)(sample.get());
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, track, nullptr);
}

class MediaStreamTrackFactory
{
public:
    // A local track capturing from `source` (an element not yet in any bin).
    static MediaStreamTrackPtr createLocalAudio(const QString &label, GstElement *source,
                                                const VoiceProcessing &voice);
    static MediaStreamTrackPtr createLocalVideo(const QString &label, GstElement *source, int width,
                                                int height, int fps);
    static MediaStreamTrackPtr createRemote(MediaKind kind, const QString &id);

private:
    static MediaStreamTrackPtr createLocal(MediaKind kind, const QString &label, GstElement *source,
                                           const QString &description,
                                           const VoiceProcessing *voice);

public:
    // Puts another source (the next camera) in front of a live local track; its senders and
    // renderers keep going without renegotiation.
    static bool replaceSource(const MediaStreamTrackPtr &track, GstElement *source,
                              const QString &label);
};

} // namespace halvestra::webrtc
