#pragma once

// Internal to the engine: the media path from a local track into one webrtcbin sink pad.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/sdp_rewriter.h"

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <optional>

namespace halvestra::webrtc {

// The encoder and payloader of one codec that webrtcbin can carry.
struct SendCodec
{
    QString encoding; // "opus", "pcmu", "pcma", "vp8"
    int payloadType = 111;
    int clockRate = 48000;
};

// What this side sends on an m-line: the first codec of the offer it can send (on the offered
// payload type), else its own choice for the kind ("opus", "pcmu" or "pcma" for audio).
SendCodec sendCodecFor(MediaKind kind, const QString &preferredAudio, const RemoteMedia *offered);

struct SenderBranch : std::enable_shared_from_this<SenderBranch>
{
    MediaKind kind = MediaKind::audio;
    GstElement *bin = nullptr; // owned by the pipeline
    GstRef<GstElement> appsrc;
    GstRef<GstElement> payloader;
    GstRef<GstElement> dtmfSource; // the events' appsrc of an audio branch
    GstRef<GstPad> sinkPad;        // webrtcbin's request pad
    std::atomic<bool> flowing{false};
    MediaStreamTrackPtr track;
    int consumerKey = 0;
    int clockRate = 48000;

    // Builds the branch for `codec` in `pipeline` and links it into `sink`. Throws WebRtcError.
    static std::shared_ptr<SenderBranch> create(MediaKind kind, const SendCodec &codec,
                                                GstElement *pipeline, GstRef<GstPad> sink);
    ~SenderBranch();

    // Silence or a black frame in the sender's raw format.
    void pushBlank();
    // Feeds the local `track` from here on (only while flowing); null feeds nothing.
    void feedFrom(const MediaStreamTrackPtr &track);
    void detachTrack();
};

} // namespace halvestra::webrtc
