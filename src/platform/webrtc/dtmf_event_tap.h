#pragma once

// Internal to the engine: the receiving side of RFC 4733.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

typedef struct _GstElement GstElement;

namespace halvestra::webrtc {

class PeerConnection;

// Reads the telephone events of the negotiated payload type where webrtcbin's rtpbin takes the
// decrypted RTP: webrtcbin has no pad for a payload type that is not in its own description.
// Each event is reported once, when its end arrives, as PeerConnection::telephoneEventReceived.
class DtmfEventTap
{
public:
    DtmfEventTap(PeerConnection *owner, std::shared_ptr<LoopAnchor> anchor);
    ~DtmfEventTap();
    DtmfEventTap(const DtmfEventTap &) = delete;
    DtmfEventTap &operator=(const DtmfEventTap &) = delete;

    // Watches every RTP input of webrtcbin's rtpbin, those there now and those to come.
    void attach(GstElement *webrtc);
    // Watches no input that comes later.
    void detach();
    // The negotiated format; a payload type below 0 reads nothing.
    void setFormat(int payloadType, int clockRate);

    // One packet entering rtpbin (any thread).
    void inspect(const quint8 *data, std::size_t size);

private:
    std::atomic<int> m_payloadType{-1};
    std::atomic<int> m_clockRate{8000};
    std::mutex m_mutex;
    std::set<std::pair<quint32, quint32>> m_reported; // (ssrc, timestamp) of finished events
    std::shared_ptr<LoopAnchor> m_anchor;
    PeerConnection *m_owner;
    GstRef<GstElement> m_rtpbin;
    unsigned long m_padAdded = 0; // a gulong
};

} // namespace halvestra::webrtc
