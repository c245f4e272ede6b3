#pragma once

#include "platform/webrtc/gst_ref.h"

#include <QObject>
#include <QString>
#include <QTimer>

typedef struct _GstElement GstElement;

namespace halvestra::webrtc {

class PeerConnection;

// Sends RFC 4733 telephone events in the audio sender's RTP stream, on the payload type both
// sides negotiated. Tones play one after another from a queue run by the Qt loop.
class DtmfSender : public QObject
{
    Q_OBJECT
public:
    // `eventSource` is the appsrc feeding the RTP muxer in front of webrtcbin; `clockOwner` is
    // the pipeline whose running time gives the event timestamps.
    DtmfSender(PeerConnection *pc, GstElement *eventSource, GstElement *clockOwner);
    ~DtmfSender() override;

    // True when the negotiated descriptions carry telephone-event for this sender.
    bool canInsertDtmf() const;
    // Queues tones: 0-9, A-D, * and #; ',' pauses two seconds. The duration is kept within
    // 40..6000 ms and the gap at least 30 ms. Returns false (and queues nothing) when events
    // cannot be sent or a tone is not valid.
    bool insertDtmf(const QString &tones, int durationMs = 100, int interToneGapMs = 70);
    QString toneBuffer() const { return m_buffer; }
    // True from the first queued tone until the gap after the last one has passed.
    bool sending() const { return m_event >= 0 || m_timer.isActive() || !m_buffer.isEmpty(); }
    int duration() const { return m_duration; }
    int interToneGap() const { return m_gap; }

    static int eventNumber(QChar tone); // -1 when not a tone

Q_SIGNALS:
    // Each tone as it starts; an empty text once the queue has run out.
    void toneChange(const QString &tone);

private:
    void next();
    void sendPacket(bool end);
    PeerConnection *m_pc;
    GstRef<GstElement> m_source;
    GstRef<GstElement> m_pipeline;
    QTimer m_packetTimer;
    int m_event = -1;
    int m_payloadType = 101;
    int m_clockRate = 48000;
    quint32 m_timestamp = 0;
    quint16 m_sequence = 0;
    qint64 m_startedMs = 0;
    bool m_marker = false;
    bool m_capsSet = false;
    QString m_buffer;
    int m_duration = 100;
    int m_gap = 70;
    bool m_playing = false;
    QTimer m_timer;
};

} // namespace halvestra::webrtc
