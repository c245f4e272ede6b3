#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace talvenet {
class MediaSession;
class RTCSession;
} // namespace talvenet

namespace halvestra {

enum class VideoStartResult { started, noCamera, failed };

// The video side of every call of the phone engine. For now it keeps video out of calls: every
// re-INVITE of an attached call is accepted, a video the peer offers is answered inactive and
// the camera never opens; in-dialog MESSAGE bodies of attached calls are passed on as video
// signals. Events arrive after the step that caused them.
class SipVideoSessions : public QObject
{
    Q_OBJECT
public:
    explicit SipVideoSessions(QObject *parent = nullptr);
    ~SipVideoSessions() override;

    // Registers a new call (before it rings or is answered) and takes over its in-dialog offers.
    void attach(const QString &callId, const std::shared_ptr<talvenet::RTCSession> &session);
    // Forgets an ended call.
    void detach(const QString &callId);
    // Forgets every call (the engine stopped).
    void reset();
    bool isAttached(const QString &callId) const;

    // Starting video from this side is not offered yet: always failed.
    QCoro::Task<VideoStartResult> request(QString callId);
    QCoro::Task<VideoStartResult> accept(QString callId);

    // The body of an in-dialog MESSAGE of the call; nothing for a call that is not attached.
    void receiveMessage(const QString &callId, const QString &body);

    // Whether an SDP offers video: an m=video line with a port other than 0.
    static bool offersVideo(const QString &sdp);

Q_SIGNALS:
    void videoOffered(const QString &callId);
    void videoWithdrawn(const QString &callId);
    void signalReceived(const QString &callId, const QString &body);

private:
    enum class Role { none, peerPending };
    struct VideoCall;

    void onOffer(const QString &callId, talvenet::MediaSession &media);
    void later(std::function<void()> step);

    std::map<QString, std::unique_ptr<VideoCall>> m_calls;
};

} // namespace halvestra
