/*
 * Picks finished telephone events out of received RTP and reports them on the Qt loop. attach()
 * finds the rtpbin inside webrtcbin and probes its receiving RTP sink pads, those present and
 * those added later. The probes run on GStreamer's threads and hand packets to inspect(), which
 * parses them, ignores events that have not ended, filters repeated ends through m_reported and
 * posts the signal through the anchor. Nothing is read until setFormat() has set a payload type of
 * 0 or more.
 */
#include "platform/webrtc/dtmf_event_tap.h"

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/peer_connection.h"

#include <gst/gst.h>

#include <algorithm>
#include <optional>

namespace halvestra::webrtc {

namespace {

// One RFC 4733 packet: event, end flag and duration in timestamp units.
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
    // The length test comes first because the other two read the header. The top bit of the second
    // byte is the marker and is masked off: 0xE5 gives payload type 101.
    if (size < 12 || (data[0] >> 6) != 2 || (data[1] & 0x7f) != payloadType)
        return std::nullopt;
    // The event follows the 12-byte header, 4 bytes per CSRC and any extension. With neither it
    // starts at 12 and the packet needs 16 bytes; a one-word extension moves it to 12 + 4 + 4 =
    // 20.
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

void inspectBuffer(DtmfEventTap *tap, GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    tap->inspect(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
}

GstPadProbeReturn onReceivedRtp(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *tap = static_cast<DtmfEventTap *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        inspectBuffer(tap, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        // Several packets can cross the pad as one list, which a probe for single buffers would
        // miss.
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            inspectBuffer(tap, gst_buffer_list_get(list, i));
    }
    return GST_PAD_PROBE_OK;
}

// Serves both as the "pad-added" handler and as a direct call from attach() for existing pads.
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

GstRef<GstElement> findRtpBin(GstElement *webrtc)
{
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    GstRef<GstElement> found;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        // Compares the factory's name, so the name given to the element itself does not matter.
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpbin") == 0)
            found = GstRef<GstElement>::share(element);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

DtmfEventTap::DtmfEventTap(PeerConnection *owner, std::shared_ptr<LoopAnchor> anchor)
    : m_anchor(std::move(anchor))
    , m_owner(owner)
{}

DtmfEventTap::~DtmfEventTap()
{
    detach();
}

void DtmfEventTap::attach(GstElement *webrtc)
{
    detach();
    m_rtpbin = findRtpBin(webrtc);
    if (!m_rtpbin)
        return;
    m_padAdded = g_signal_connect(m_rtpbin.get(), "pad-added", G_CALLBACK(&onRtpBinPad), this);
    // Runs after the signal is connected, so no pad slips in between. A pad met both ways is
    // probed twice, but m_reported lets its events through once.
    GstIterator *it = gst_element_iterate_sink_pads(m_rtpbin.get());
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        onRtpBinPad(m_rtpbin.get(), GST_PAD(g_value_get_object(&item)), this);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

void DtmfEventTap::detach()
{
    if (m_rtpbin && m_padAdded && g_signal_handler_is_connected(m_rtpbin.get(), m_padAdded))
        g_signal_handler_disconnect(m_rtpbin.get(), m_padAdded);
    m_padAdded = 0;
    m_rtpbin.reset();
}

void DtmfEventTap::setFormat(int payloadType, int clockRate)
{
    m_payloadType = payloadType;
    m_clockRate = clockRate;
}

void DtmfEventTap::inspect(const quint8 *data, std::size_t size)
{
    // Read once, so the test and the parser see the same value even if setFormat() runs meanwhile.
    const int pt = m_payloadType;
    if (pt < 0)
        return;
    const auto packet = parseEventPacket(data, size, pt);
    if (!packet || !packet->end)
        return;
    {
        // The end packet is repeated against loss with an unchanged timestamp; only the first
        // insertion of the pair goes on. The lock is needed because packets may arrive on several
        // threads.
        std::lock_guard lock(m_mutex);
        if (!m_reported.insert({packet->ssrc, packet->timestamp}).second)
            return;
    }
    // For example, 800 units at 8000 Hz are 100 ms. The lower bound of 1 prevents a division by
    // zero.
    const int durationMs = int(qint64(packet->duration) * 1000 / std::max(1, m_clockRate.load()));
    PeerConnection *owner = m_owner;
    m_anchor->post([owner, event = packet->event, durationMs] {
        Q_EMIT owner->telephoneEventReceived(event, durationMs);
    });
}

} // namespace halvestra::webrtc
