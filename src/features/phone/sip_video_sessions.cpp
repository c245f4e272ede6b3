#include "features/phone/sip_video_sessions.h"

#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QPointer>
#include <QRegularExpression>

namespace halvestra {

namespace {

QCoro::Task<void> nothingToWaitFor()
{
    co_return;
}

// The first video transceiver the peer's offer made that is still in use.
webrtc::RtpTransceiver *offeredTransceiver(webrtc::PeerConnection &connection)
{
    for (webrtc::RtpTransceiver *transceiver : connection.transceivers()) {
        if (transceiver->kind() != webrtc::MediaKind::video || transceiver->mid().isEmpty())
            continue;
        if (transceiver->currentDirection() == webrtc::TransceiverDirection::stopped ||
            transceiver->stopped())
            continue;
        return transceiver;
    }
    return nullptr;
}

} // namespace

struct SipVideoSessions::VideoCall
{
    std::shared_ptr<talvenet::RTCSession> session;
    Role role = Role::none;
    talvenet::Listener listener;
};

SipVideoSessions::SipVideoSessions(QObject *parent)
    : QObject(parent)
{}

SipVideoSessions::~SipVideoSessions()
{
    reset();
}

bool SipVideoSessions::offersVideo(const QString &sdp)
{
    static const QRegularExpression videoLine(QStringLiteral("^m=video ([0-9]+) "),
                                              QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator lines = videoLine.globalMatch(sdp);
    while (lines.hasNext())
        if (lines.next().captured(1) != QLatin1String("0"))
            return true;
    return false;
}

void SipVideoSessions::attach(const QString &callId,
                              const std::shared_ptr<talvenet::RTCSession> &session)
{
    if (!session)
        return;
    auto call = std::make_unique<VideoCall>();
    call->session = session;
    const QPointer<SipVideoSessions> self(this);
    // Setting the hook also keeps the session from opening the camera for a peer's video offer.
    session->inDialogOfferHook = [self, callId](talvenet::MediaSession &media) {
        if (self)
            self->onOffer(callId, media);
        return nothingToWaitFor();
    };
    // The session answers a re-INVITE only once someone accepts it.
    session->on<talvenet::EventReInvite>(call->listener, [](const talvenet::EventReInvite &e) {
        if (e.callback)
            e.callback({});
    });
    m_calls[callId] = std::move(call);
}

void SipVideoSessions::detach(const QString &callId)
{
    const auto found = m_calls.find(callId);
    if (found == m_calls.end())
        return;
    found->second->session->inDialogOfferHook = nullptr;
    m_calls.erase(found);
}

void SipVideoSessions::reset()
{
    while (!m_calls.empty())
        detach(m_calls.begin()->first);
}

bool SipVideoSessions::isAttached(const QString &callId) const
{
    return m_calls.count(callId) > 0;
}

QCoro::Task<VideoStartResult> SipVideoSessions::request(QString callId)
{
    Q_UNUSED(callId)
    co_return VideoStartResult::failed;
}

QCoro::Task<VideoStartResult> SipVideoSessions::accept(QString callId)
{
    Q_UNUSED(callId)
    co_return VideoStartResult::failed;
}

void SipVideoSessions::receiveMessage(const QString &callId, const QString &body)
{
    if (!isAttached(callId))
        return;
    later([this, callId, body] { Q_EMIT signalReceived(callId, body); });
}

void SipVideoSessions::onOffer(const QString &callId, talvenet::MediaSession &media)
{
    const auto found = m_calls.find(callId);
    if (found == m_calls.end())
        return;
    VideoCall &call = *found->second;
    auto *webrtcMedia = dynamic_cast<webrtc::WebRtcMediaSession *>(&media);
    webrtc::PeerConnection *connection = webrtcMedia ? webrtcMedia->connection() : nullptr;
    if (!connection)
        return;
    const std::optional<webrtc::SessionDescription> remote = connection->remoteDescription();
    const bool offered = remote && offersVideo(remote->sdp);
    if (offered && call.role == Role::none) {
        webrtc::RtpTransceiver *transceiver = offeredTransceiver(*connection);
        if (!transceiver)
            return;
        // Nothing flows until this side accepts, which it does not offer yet.
        transceiver->setDirection(webrtc::TransceiverDirection::inactive);
        call.role = Role::peerPending;
        later([this, callId] { Q_EMIT videoOffered(callId); });
    } else if (!offered && call.role != Role::none) {
        call.role = Role::none;
        later([this, callId] { Q_EMIT videoWithdrawn(callId); });
    }
}

void SipVideoSessions::later(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

} // namespace halvestra
