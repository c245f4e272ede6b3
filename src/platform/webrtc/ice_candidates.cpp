#include "platform/webrtc/peer_connection_private.h"

namespace halvestra::webrtc {

bool isLoopback(const QString &candidate)
{
    const QStringList f = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() < 5)
        return false;
    const QString &address = f.at(4);
    return address == QLatin1String("127.0.0.1") || address == QLatin1String("::1");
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

} // namespace halvestra::webrtc
