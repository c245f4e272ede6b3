#pragma once

// Internal to the engine: what plays the media webrtcbin receives.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/media_stream.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

typedef struct _GstBin GstBin;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace halvestra::webrtc {

// Received pads held, each with its blocking probe, until the Qt thread links a decoder behind
// them. A streaming thread held there keeps stream locks that stopping the pipeline waits for,
// and the Qt thread that would let it go may be the one stopping it: closing lets them go first.
class HeldPads
{
public:
    // Holds a pad the streaming thread just added; false once closing let every pad go.
    bool hold(GstPad *pad);
    // The probe holding `pad`, handed to the caller; none when closing let it go already.
    std::optional<unsigned long> take(GstPad *pad);
    void releaseAll();

private:
    std::mutex m_mutex;
    std::vector<std::pair<GstRef<GstPad>, unsigned long>> m_pads;
    bool m_released = false;
};

// What a received pad carries, from its caps.
struct ReceivedMedia
{
    MediaKind kind = MediaKind::audio;
    QString encoding;
    std::optional<int> payloadType;
    std::optional<quint32> ssrc;

    static ReceivedMedia of(GstPad *pad);
    bool isTelephoneEvent() const;
};

// The decoding and playing end behind one received pad, not yet in the pipeline.
struct ReceiverBin
{
    GstElement *bin = nullptr; // floating until added to the pipeline
    GstRef<GstElement> volume;
    GstRef<GstElement> echoSlot; // holds the place of the call's echo probe (audio)
    GstRef<GstElement> capture;  // decoded audio for the track (audioOutput "capture")
    GstRef<GstElement> rgb;      // decoded video frames for the track

    // `audioOutput` as PeerConnection::Options has it.
    static ReceiverBin build(const ReceivedMedia &media, const QString &audioOutput);
};

// Puts `replacement` where `old` stands in `bin`, linked to the same neighbours.
bool replaceElement(GstBin *bin, GstElement *old, GstElement *replacement);

} // namespace halvestra::webrtc
