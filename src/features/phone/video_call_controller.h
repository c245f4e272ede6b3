#pragma once

#include "features/phone/phone_engine_events.h"
#include "features/phone/phone_state.h"
#include "features/phone/video_call_engine.h"
#include "features/phone/video_call_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class CameraPermission;
enum class CameraAccess;
class PhoneController;
class PhoneEngine;
class ScreenAwakeGateway;

// What the video controller works with, read once when it is made.
struct VideoCallDependencies
{
    std::shared_ptr<VideoCallEngine> engine; // none: no video at all
    std::shared_ptr<PhoneEngine> phoneEngine;
    std::shared_ptr<CameraPermission> camera;
    std::shared_ptr<ScreenAwakeGateway> screenAwake;
    std::shared_ptr<AppClock> clock;
    VideoTimeouts timeouts;
    // Phones turn the loudspeaker on for video.
    bool mobile = false;
};

// The state machine of video inside the current call: when video may be offered (colleagues on
// internal extensions, inside the company network, a plain call that is not held, conferenced
// or being transferred), the exchange of video signals with the peer, the two timeouts, and the
// fall back to voice with a notice that tells why. The media work is the engine's; the call
// itself is the phone controller's.
class VideoCallController : public StateController<VideoCallState>
{
    Q_OBJECT
public:
    VideoCallController(ProviderContainer &container, VideoCallDependencies dependencies);
    ~VideoCallController() override;

    // Two to six digits without a leading zero, blanks around them ignored.
    static bool isInternalNumber(const std::optional<QString> &number);

    // User operations; each does nothing outside its phase.
    QCoro::Task<void> request();
    QCoro::Task<void> cancel();
    QCoro::Task<void> accept();
    void stayWithVoice();
    QCoro::Task<void> backToVoice();
    QCoro::Task<void> switchCamera();
    void toggleCamera();

    // Ends the subscriptions and timers when the provider lets the controller go.
    void dispose();

private:
    std::optional<VideoUnavailable> unavailableNow() const;
    bool busyNow() const;
    bool still(const QString &callId) const;
    // The camera prompt an operation on `callId` starts with: true when the camera is given and
    // the controller is still on that call; a refusal runs `denied` and gives false.
    QCoro::Task<bool> askCamera(QString callId, std::function<void()> denied);
    void cameraRefused();
    void onNotSeen();
    QCoro::Task<void> endOwn();
    void endOwnLater();
    void clearTimers();
    void onVideoEvent(const VideoEngineEvent &event);
    void onOffered();
    void declineIncoming(VideoDeclineReason reason);
    void onSignal(const VideoSignal &signal);
    void requestRefused(std::optional<VideoDeclineReason> reason);
    void leaveVideo();
    void onPhone(const PhoneState &phone);
    void onCallConfirmed(const EngineCallConfirmed &event);
    void onCallEnded(const EngineCallEnded &event);
    void onOwnState();
    void videoSpeaker(bool active);
    void send(const VideoSignal &signal);
    void send(const QString &callId, const VideoSignal &signal);
    void endVideoLater();
    PhoneController *phone() const;

    ProviderContainer &m_container;
    VideoCallDependencies m_deps;
    AppTimer m_notSeenTimer;
    AppTimer m_answerTimer;
    // This side's own request started the running video.
    bool m_ownVideo = false;
    // A request on this call timed out unseen.
    bool m_peerWithoutVideo = false;
    // Camera access was refused during this call.
    bool m_noCamera = false;
    // The peer's "seen" came before this side's request answered: no not-seen wait after it.
    bool m_seenEarly = false;
    bool m_speakerForVideo = false;
    bool m_wasActive = false;
    PhoneState m_phone;
};

extern const ControllerProvider<VideoCallController> videoCallControllerProvider;

} // namespace halvestra
