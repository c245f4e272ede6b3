/*
 * Plays a queue of DTMF tones as RTP packets built by hand and pushed into an appsrc. insertDtmf()
 * checks and stores the tones, then next() advances the queue each time the single-shot m_timer
 * fires, at the end of a tone, a gap or a pause. While a tone runs, m_packetTimer repeats its
 * packet through sendPacket(). m_event holds the running event and is -1 between tones, which is
 * how next() tells ending a tone from starting one.
 */
#include "platform/webrtc/dtmf_sender.h"

#include "platform/webrtc/peer_connection.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>

namespace halvestra::webrtc {

namespace {
constexpr int kPacketMs = 20;
constexpr int kEndPackets = 3;
} // namespace

DtmfSender::DtmfSender(PeerConnection *pc, GstElement *eventSource, GstElement *clockOwner)
    : m_pc(pc)
    , m_source(GstRef<GstElement>::share(eventSource))
    , m_pipeline(GstRef<GstElement>::share(clockOwner))
    , m_sequence(quint16(QRandomGenerator::global()->generate()))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DtmfSender::next);
    m_packetTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_packetTimer, &QTimer::timeout, this, [this] { sendPacket(false); });
}

DtmfSender::~DtmfSender() {}

bool DtmfSender::canInsertDtmf() const
{
    return m_pc->telephoneEvent().has_value();
}

int DtmfSender::eventNumber(QChar tone)
{
    const QChar c = tone.toUpper();
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c == QLatin1Char('*'))
        return 10;
    if (c == QLatin1Char('#'))
        return 11;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('D'))
        return 12 + (c.unicode() - 'A');
    return -1;
}

bool DtmfSender::insertDtmf(const QString &tones, int durationMs, int interToneGapMs)
{
    if (!canInsertDtmf())
        return false;
    // All tones are checked before anything is stored, so a refused call leaves the queue,
    // duration and gap as they were. The comma is let through here because eventNumber() gives -1
    // for it.
    for (QChar c : tones) {
        if (c != QLatin1Char(',') && eventNumber(c) < 0)
            return false;
    }
    m_duration = std::clamp(durationMs, 40, 6000);
    m_gap = std::max(interToneGapMs, 30);
    // A new call replaces what was still queued, as a browser's sender does.
    m_buffer = tones.toUpper();
    // Starts only from idle. During a tone, gap or pause the pending timer calls next(), which
    // then finds the new queue.
    if (m_event < 0 && !m_timer.isActive())
        next();
    return true;
}

// With the defaults, a tone starts at 0 ms, ends at 100 ms and the following one starts after the
// 70 ms gap, at about 170 ms.
void DtmfSender::next()
{
    if (m_event >= 0) {
        // The running tone ends (its end packets carry the full duration); the gap follows.
        m_packetTimer.stop();
        // Must come before m_event is cleared, since sendPacket() does nothing when it is
        // negative.
        sendPacket(true);
        m_event = -1;
        m_timer.start(m_gap);
        return;
    }
    if (m_buffer.isEmpty()) {
        Q_EMIT toneChange(QString());
        return;
    }
    const QChar tone = m_buffer.at(0);
    m_buffer.remove(0, 1);
    Q_EMIT toneChange(QString(tone));
    if (tone == QLatin1Char(',')) {
        // m_event stays -1, so the timeout goes straight to the following tone without a gap.
        m_timer.start(2000);
        return;
    }
    // Asked again for each tone, because the negotiated format may have changed or gone while the
    // queue was waiting.
    const auto negotiated = m_pc->telephoneEvent();
    if (!negotiated) {
        m_buffer.clear();
        Q_EMIT toneChange(QString());
        return;
    }
    // m_capsSet forces the first caps even when the negotiated format equals the members' initial
    // values.
    if (m_payloadType != negotiated->payloadType || m_clockRate != negotiated->clockRate ||
        !m_capsSet) {
        m_payloadType = negotiated->payloadType;
        m_clockRate = negotiated->clockRate;
        const auto caps = GstRef<GstCaps>::adopt(gst_caps_new_simple(
            "application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name", G_TYPE_STRING,
            "TELEPHONE-EVENT", "clock-rate", G_TYPE_INT, m_clockRate, "payload", G_TYPE_INT,
            m_payloadType, "clock-base", G_TYPE_UINT, 0u, nullptr));
        gst_app_src_set_caps(GST_APP_SRC(m_source.get()), caps.get());
        m_capsSet = true;
    }
    // The event's timestamp is the running time of the call, in the audio stream's clock.
    GstClockTime running = 0;
    if (const auto clock = GstRef<GstClock>::adopt(gst_element_get_clock(m_pipeline.get()))) {
        running = gst_clock_get_time(clock.get()) - gst_element_get_base_time(m_pipeline.get());
    }
    // 2.5 s of running time at 8000 Hz gives 20000. The cast keeps the low 32 bits, so the value
    // wraps as RTP timestamps do. Without a clock it is 0.
    m_timestamp = quint32(gst_util_uint64_scale(running, guint64(m_clockRate), GST_SECOND));
    m_event = eventNumber(tone);
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    m_marker = true;
    sendPacket(false);
    m_packetTimer.start(kPacketMs);
    m_timer.start(m_duration);
}

void DtmfSender::sendPacket(bool end)
{
    if (m_event < 0)
        return;
    // End packets state the nominal length whatever the timer's jitter; earlier ones state the
    // time elapsed so far, never more than that length.
    const qint64 elapsedMs =
        end ? m_duration
            : std::min<qint64>(QDateTime::currentMSecsSinceEpoch() - m_startedMs, m_duration);
    // The field has 16 bits: 100 ms at 48000 Hz is 4800, while 6000 ms would be 288000 and is held
    // at 65535.
    const quint32 duration = quint32(std::min<qint64>(elapsedMs * m_clockRate / 1000, 0xffff));
    const int copies = end ? kEndPackets : 1;
    for (int i = 0; i < copies; ++i) {
        // RFC 4733: one event per packet; the marker starts an event, the E bit ends it and the
        // end packet is sent three times for loss; every packet keeps the event's timestamp.
        guint8 packet[16];
        // Version 2 with no padding, extension or CSRC, so the header is exactly 12 bytes.
        packet[0] = 0x80;
        packet[1] = guint8((m_marker ? 0x80 : 0x00) | (m_payloadType & 0x7f));
        packet[2] = guint8(m_sequence >> 8);
        packet[3] = guint8(m_sequence & 0xff);
        // Advances for the repeated end packets too, and wraps from 65535 to 0.
        ++m_sequence;
        for (int b = 0; b < 4; ++b)
            packet[4 + b] = guint8(m_timestamp >> (24 - 8 * b));
        for (int b = 8; b < 12; ++b)
            packet[b] = 0; // the muxer writes the stream's SSRC
        packet[12] = guint8(m_event);
        packet[13] = guint8((end ? 0x80 : 0x00) | 10); // volume -10 dBm0
        packet[14] = guint8(duration >> 8);
        packet[15] = guint8(duration & 0xff);
        m_marker = false;
        // Copies the stack array; the push below takes over the buffer, so it is not unreferenced
        // here.
        GstBuffer *buffer = gst_buffer_new_memdup(packet, sizeof packet);
        gst_app_src_push_buffer(GST_APP_SRC(m_source.get()), buffer);
    }
}

} // namespace halvestra::webrtc
