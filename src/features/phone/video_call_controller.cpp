/*
 * Runs the video part of one followed phone call as a state machine with the phases voice,
 * requesting, incoming and active. User actions, the peer's signals, timers and phone changes move
 * the phase, and onOwnState() passes entering and leaving active on to the screen, phone and
 * speaker. m_ownVideo records which side made the offer, which decides how video is ended.
 * Coroutines copy the call id and engine before waiting, then check that the controller lives and
 * still follows that call before touching state.
 */
#include "features/phone/video_call_controller.h"

#include "features/host_channels/screen_awake_gateway.h"
#include "features/phone/camera_permission.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_engine.h"
#include "features/phone/phone_engine_provider.h"
#include "features/phone/video_call_engine_provider.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include <QPointer>
#include <QRegularExpression>

namespace halvestra {

namespace {

VideoSignal declined(VideoDeclineReason reason)
{
    return VideoSignal{VideoSignalEvent::declined, reason, std::nullopt};
}

// A missing reason counts as the user's own refusal. The answer timeout relies on this: it passes
// no reason and ends in the plain declined notice.
VideoNotice noticeFor(std::optional<VideoDeclineReason> reason)
{
    switch (reason.value_or(VideoDeclineReason::user)) {
    case VideoDeclineReason::camera:
        return VideoNotice::peerNoCamera;
    case VideoDeclineReason::outsideNetwork:
        return VideoNotice::peerOutsideNetwork;
    case VideoDeclineReason::user:
        break;
    }
    return VideoNotice::declined;
}

} // namespace

VideoCallController::VideoCallController(ProviderContainer &container,
                                         VideoCallDependencies dependencies)
    : m_container(container)
    , m_deps(std::move(dependencies))
{
    if (!m_deps.engine)
        return; // no video: the state stays unsupported
    connect(this, &ControllerBase::stateChanged, this, &VideoCallController::onOwnState);
    connect(&m_deps.engine->videoEvents(), &VideoEvents::reported, this,
            &VideoCallController::onVideoEvent);
    if (m_deps.phoneEngine) {
        connect(m_deps.phoneEngine.get(), &PhoneEngine::callConfirmed, this,
                &VideoCallController::onCallConfirmed);
        connect(m_deps.phoneEngine.get(), &PhoneEngine::callEnded, this,
                &VideoCallController::onCallEnded);
    }
    // Read before anything below, since unavailableNow() and busyNow() judge by this copy of the
    // phone state.
    m_phone = phone()->state();
    container.watch(this, phoneControllerProvider, [this](const PhoneState &s) { onPhone(s); });

    VideoCallState initial;
    initial.supported = true;
    // The controller may be created in the middle of a call whose confirmation it missed. The
    // engine names a current call only if there is exactly one; otherwise the next confirmed call
    // is awaited.
    if (m_phone.status == PhoneStatus::inCall)
        initial.callId = m_deps.engine->currentCallId();
    initial.unavailable = unavailableNow();
    initial.busy = busyNow();
    setState(initial);
}

VideoCallController::~VideoCallController() = default;

void VideoCallController::dispose()
{
    // The timer callbacks capture this controller, and the engines are shared and may live longer,
    // so both the timers and the connections have to be cut.
    clearTimers();
    if (m_deps.engine)
        disconnect(&m_deps.engine->videoEvents(), nullptr, this, nullptr);
    if (m_deps.phoneEngine)
        disconnect(m_deps.phoneEngine.get(), nullptr, this, nullptr);
}

bool VideoCallController::isInternalNumber(const std::optional<QString> &number)
{
    // Two to six digits without a leading zero: "10" and " 204 " pass, the latter after trimming,
    // while "7", "012" and "1234567" do not.
    static const QRegularExpression internal(QStringLiteral("^[1-9][0-9]{1,5}$"));
    return number && internal.match(number->trimmed()).hasMatch();
}

PhoneController *VideoCallController::phone() const
{
    return m_container.read(phoneControllerProvider);
}

// The order sets which reason wins when several apply: an outside number called from outside the
// network gives external. onOffered() bases its reply to the peer on this single result.
std::optional<VideoUnavailable> VideoCallController::unavailableNow() const
{
    if (!m_deps.engine)
        return std::nullopt;
    // A call without a remote number is not taken for an outside one.
    if (m_phone.remoteNumber && !isInternalNumber(m_phone.remoteNumber))
        return VideoUnavailable::external;
    if (!m_deps.engine->onCompanyNetwork())
        return VideoUnavailable::outsideNetwork;
    if (m_peerWithoutVideo)
        return VideoUnavailable::peerWithoutVideo;
    if (m_noCamera)
        return VideoUnavailable::noCamera;
    return std::nullopt;
}

// Hold, a conference or a running transfer rules video out for the moment. It is kept apart from
// unavailableNow() because it passes without a new call.
bool VideoCallController::busyNow() const
{
    return m_phone.isHeld || m_phone.conference.has_value() ||
           m_phone.transferStatus != TransferStatus::idle;
}

// To be asked after an await: the followed call may have ended or been replaced in the meantime,
// and the result would then change the wrong call's state. Test the QPointer first, as this reads
// members.
bool VideoCallController::still(const QString &callId) const
{
    return isAlive() && state().callId == callId;
}

void VideoCallController::send(const VideoSignal &signal)
{
    if (m_deps.engine && state().callId)
        m_deps.engine->sendSignal(*state().callId, signal);
}

void VideoCallController::send(const QString &callId, const VideoSignal &signal)
{
    m_deps.engine->sendSignal(callId, signal);
}

void VideoCallController::endVideoLater()
{
    // The call id is read here and now, so a state change right after this call does not affect
    // which call's video ends. Nobody waits for the result, and errors are ignored.
    if (m_deps.engine && state().callId)
        unawaited(m_deps.engine->endVideo(*state().callId), ignoreTaskError);
}

QCoro::Task<void> VideoCallController::request()
{
    if (!m_deps.engine || !state().canRequest())
        co_return;
    const QString callId = *state().callId;
    const QPointer<VideoCallController> self(this);
    const std::shared_ptr<VideoCallEngine> engine = m_deps.engine;
    // The camera is asked for while the phase is still voice, so a refusal needs no withdrawal:
    // the peer has not heard of the request yet.
    auto asking = askCamera(callId, [this] { cameraRefused(); });
    if (!co_await std::move(asking))
        co_return;
    // Cleared before the offer goes out, because the peer's "seen" can arrive while requestVideo()
    // is still being awaited.
    m_seenEarly = false;
    VideoCallState asked = state();
    asked.phase = VideoPhase::requesting;
    asked.notice.reset();
    setState(asked);

    auto requesting = engine->requestVideo(callId);
    const VideoStartResult result = co_await std::move(requesting);
    if (!self || !still(callId))
        co_return;
    switch (result) {
    case VideoStartResult::started:
        // From here on this side owns the offer, so ending video means withdrawing it and not
        // sending an "ended" signal.
        m_ownVideo = true;
        // A "seen" that came while the offer went out already started the answer wait.
        if (state().phase == VideoPhase::requesting && !m_seenEarly)
            m_notSeenTimer =
                m_deps.clock->singleShot(m_deps.timeouts.notSeen, [this] { onNotSeen(); });
        break;
    case VideoStartResult::noCamera:
        // An early "seen" may already have started the answer timer, which would otherwise fire
        // later for a request that never came about.
        clearTimers();
        cameraRefused();
        break;
    case VideoStartResult::failed:
        clearTimers();
        setState(state().toVoice(VideoNotice::failed));
        break;
    }
}

// Returns true only if access was not denied and the call is still followed. False can also mean
// that the controller is gone, so callers must return at once without touching members; the denied
// callback runs only while it is still there.
QCoro::Task<bool> VideoCallController::askCamera(QString callId, std::function<void()> denied)
{
    const QPointer<VideoCallController> self(this);
    const std::shared_ptr<CameraPermission> camera = m_deps.camera;
    auto asking = camera->request();
    const CameraAccess access = co_await std::move(asking);
    if (!self || !still(callId))
        co_return false;
    if (access == CameraAccess::denied) {
        denied();
        co_return false;
    }
    co_return true;
}

void VideoCallController::cameraRefused()
{
    // Stays set for the rest of the call and is cleared when the next followed call is confirmed.
    // It has to be set before unavailableNow(), which turns it into the reason shown.
    m_noCamera = true;
    VideoCallState next = state().toVoice();
    next.unavailable = unavailableNow();
    setState(next);
}

void VideoCallController::onNotSeen()
{
    if (state().phase != VideoPhase::requesting)
        return;
    // Without even a "seen" in time, the peer is taken to have no video support, and further
    // requests in this call are marked unavailable. A refusal does not set this flag.
    m_peerWithoutVideo = true;
    endOwnLater();
    VideoCallState next = state().toVoice();
    next.unavailable = unavailableNow();
    setState(next);
}

QCoro::Task<void> VideoCallController::cancel()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::requesting)
        co_return;
    const QString callId = *state().callId;
    const QPointer<VideoCallController> self(this);
    auto ending = endOwn();
    // The phase stays requesting until the engine has withdrawn the offer; only then does the
    // state return to voice.
    co_await std::move(ending);
    if (!self || !still(callId))
        co_return;
    setState(state().toVoice());
}

QCoro::Task<void> VideoCallController::endOwn()
{
    // QCoro tasks begin running when called, so the timers and the flag are reset and the call id
    // is read before endOwnLater() returns. No member is used after the await, and the local
    // pointer keeps the engine alive.
    clearTimers();
    m_ownVideo = false;
    if (!m_deps.engine || !state().callId)
        co_return;
    const std::shared_ptr<VideoCallEngine> engine = m_deps.engine;
    auto ending = engine->endVideo(*state().callId);
    co_await std::move(ending);
}

void VideoCallController::endOwnLater()
{
    unawaited(endOwn(), ignoreTaskError);
}

void VideoCallController::clearTimers()
{
    m_notSeenTimer.cancel();
    m_answerTimer.cancel();
}

void VideoCallController::onVideoEvent(const VideoEngineEvent &event)
{
    const QString callId = callIdOf(event);
    // The reply goes out under the event's own call id, because the one-argument send() would
    // address the followed call.
    if (state().callId != callId) {
        // Only the followed call does video; a request on another one is refused.
        if (std::holds_alternative<VideoOffered>(event))
            send(callId, declined(VideoDeclineReason::user));
        return;
    }
    const VideoPhase phase = state().phase;
    if (std::holds_alternative<VideoStreamsChanged>(event)) {
        VideoCallState next = state();
        // The streams themselves are not part of this state. The higher number makes it differ, so
        // observers can tell that they should fetch the streams again.
        ++next.streamsRevision;
        setState(next);
    } else if (const auto *picture = std::get_if<VideoRemotePicture>(&event)) {
        if (phase == VideoPhase::requesting && picture->visible) {
            // The peer's picture arriving counts as its acceptance.
            clearTimers();
            VideoCallState next = state();
            next.phase = VideoPhase::active;
            setState(next);
        } else if (phase == VideoPhase::active) {
            VideoCallState next = state();
            // A missing picture means a weak link only while the peer's camera is on. With visible
            // false and remoteCameraOn true the result is true; if the peer switched the camera
            // off, it stays false.
            next.weakLink = picture->visible ? false : next.remoteCameraOn;
            setState(next);
        }
    } else if (const auto *received = std::get_if<VideoSignalReceived>(&event)) {
        onSignal(received->signal);
    } else if (std::holds_alternative<VideoWithdrawn>(event)) {
        // While requesting, the offer under way is this side's own, so a withdrawal by the peer
        // does not end it.
        if (phase == VideoPhase::incoming || phase == VideoPhase::active) {
            clearTimers();
            endVideoLater();
            setState(state().toVoice());
        }
    } else if (std::holds_alternative<VideoOffered>(event)) {
        onOffered();
    }
}

void VideoCallController::onOffered()
{
    const std::optional<VideoUnavailable> unavailable = unavailableNow();
    if (state().phase == VideoPhase::requesting)
        return; // both asked at once: this side's own request goes on
    if (unavailable == VideoUnavailable::outsideNetwork) {
        send(declined(VideoDeclineReason::outsideNetwork));
        // The user learns that the peer asked and why it could not work. Only the notice changes;
        // the phase stays as it was.
        VideoCallState next = state();
        next.notice = VideoNotice::askedOutsideNetwork;
        setState(next);
        return;
    }
    if (unavailable == VideoUnavailable::noCamera) {
        send(declined(VideoDeclineReason::camera));
        return;
    }
    if (!unavailable && !busyNow() && state().phase == VideoPhase::voice) {
        // Tells the requester that its offer is being shown. On that side it replaces the short
        // not-seen wait with the answer wait.
        send(VideoSignal{VideoSignalEvent::seen, std::nullopt, std::nullopt});
        m_ownVideo = false;
        VideoCallState next = state();
        next.phase = VideoPhase::incoming;
        next.notice.reset();
        setState(next);
        return;
    }
    // What is left, such as an outside number, a held call or a video already under way, is
    // refused as if by the user, without giving the peer the cause.
    send(declined(VideoDeclineReason::user));
}

QCoro::Task<void> VideoCallController::accept()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::incoming)
        co_return;
    const QString callId = *state().callId;
    const QPointer<VideoCallController> self(this);
    const std::shared_ptr<VideoCallEngine> engine = m_deps.engine;
    // The peer is told about the camera so that it can show the matching notice; this side then
    // falls back to voice with noCamera as the reason.
    auto asking = askCamera(callId, [this] {
        declineIncoming(VideoDeclineReason::camera);
        cameraRefused();
    });
    if (!co_await std::move(asking))
        co_return;
    // The peer may have withdrawn while the user was asked.
    if (state().phase != VideoPhase::incoming)
        co_return;
    auto accepting = engine->acceptVideo(callId);
    const VideoStartResult result = co_await std::move(accepting);
    if (!self || !still(callId))
        co_return;
    switch (result) {
    case VideoStartResult::started: {
        // Sent only once the engine has started video, so the peer does not switch to active for
        // an acceptance that failed.
        send(VideoSignal{VideoSignalEvent::accepted, std::nullopt, std::nullopt});
        VideoCallState next = state();
        next.phase = VideoPhase::active;
        setState(next);
        break;
    }
    case VideoStartResult::noCamera:
        declineIncoming(VideoDeclineReason::camera);
        cameraRefused();
        break;
    case VideoStartResult::failed:
        // The peer gets an ordinary decline, while the user here is shown that starting video
        // failed.
        declineIncoming(VideoDeclineReason::user);
        setState(state().toVoice(VideoNotice::failed));
        break;
    }
}

void VideoCallController::stayWithVoice()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::incoming)
        return;
    declineIncoming(VideoDeclineReason::user);
    setState(state().toVoice());
}

// Signals the refusal and then ends the video in the engine. The phase is left alone, so the
// caller must move the state to voice itself.
void VideoCallController::declineIncoming(VideoDeclineReason reason)
{
    send(declined(reason));
    endVideoLater();
}

void VideoCallController::onSignal(const VideoSignal &signal)
{
    // Signals can arrive late or twice. Each case therefore checks the phase first; an "accepted"
    // that comes after cancel() has finished, for instance, finds voice and is ignored.
    const VideoPhase phase = state().phase;
    switch (signal.event) {
    case VideoSignalEvent::seen:
        if (phase != VideoPhase::requesting)
            return;
        // Tells request(), which may still be awaiting the engine, not to start the not-seen timer
        // over the answer timer set below.
        m_seenEarly = true;
        clearTimers();
        m_answerTimer =
            m_deps.clock->singleShot(m_deps.timeouts.answer, [this] { requestRefused({}); });
        return;
    case VideoSignalEvent::accepted:
        if (phase != VideoPhase::requesting)
            return;
        clearTimers();
        {
            VideoCallState next = state();
            next.phase = VideoPhase::active;
            setState(next);
        }
        return;
    case VideoSignalEvent::declined:
        if (phase == VideoPhase::requesting || phase == VideoPhase::active)
            requestRefused(signal.reason.value_or(VideoDeclineReason::user));
        return;
    case VideoSignalEvent::ended:
        // In an active video "ended" is sent by the side that accepted, so the receiver normally
        // owns the offer. leaveVideo() then withdraws it without sending "ended" back, and the two
        // sides do not answer each other endlessly.
        if (phase != VideoPhase::voice)
            leaveVideo();
        return;
    case VideoSignalEvent::camera:
        if (phase != VideoPhase::active)
            return;
        {
            VideoCallState next = state();
            // A camera signal without a value counts as on. Switching off also clears weakLink,
            // since the picture is now missing on purpose.
            next.remoteCameraOn = signal.on.value_or(true);
            if (!next.remoteCameraOn)
                next.weakLink = false;
            setState(next);
        }
        return;
    }
}

void VideoCallController::requestRefused(std::optional<VideoDeclineReason> reason)
{
    // Also used when the peer turns an active video down and when the answer timer runs out, so
    // the engine is always told to end video before the notice appears.
    endOwnLater();
    setState(state().toVoice(noticeFor(reason)));
}

QCoro::Task<void> VideoCallController::backToVoice()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::active)
        co_return;
    const QString callId = *state().callId;
    const QPointer<VideoCallController> self(this);
    const std::shared_ptr<VideoCallEngine> engine = m_deps.engine;
    // The requester withdraws by renegotiating; the side that accepted says so.
    if (!m_ownVideo)
        send(VideoSignal{VideoSignalEvent::ended, std::nullopt, std::nullopt});
    // endOwn() also clears the timers and m_ownVideo, which the accepting side does not need. The
    // phase stays active until the engine has finished.
    QCoro::Task<void> ending = m_ownVideo ? endOwn() : engine->endVideo(callId);
    co_await std::move(ending);
    if (!self || !still(callId))
        co_return;
    setState(state().toVoice());
}

// The variant without waiting, for when the phone or the peer ends video: the state is voice on
// return while the engine finishes in the background. backToVoice() is the awaited one for the
// user's own choice.
void VideoCallController::leaveVideo()
{
    switch (state().phase) {
    case VideoPhase::voice:
        return;
    case VideoPhase::requesting:
        endOwnLater();
        break;
    case VideoPhase::incoming:
        declineIncoming(VideoDeclineReason::user);
        break;
    case VideoPhase::active:
        if (m_ownVideo) {
            endOwnLater();
        } else {
            send(VideoSignal{VideoSignalEvent::ended, std::nullopt, std::nullopt});
            endVideoLater();
        }
        break;
    }
    // Only endOwn() clears the timers by itself, so this covers the branches that do not go
    // through it.
    clearTimers();
    setState(state().toVoice());
}

QCoro::Task<void> VideoCallController::switchCamera()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::active ||
        !state().cameraOn)
        co_return;
    const QString callId = *state().callId;
    const QPointer<VideoCallController> self(this);
    const std::shared_ptr<VideoCallEngine> engine = m_deps.engine;
    auto switching = engine->switchCamera(callId);
    co_await std::move(switching);
    if (!self || !still(callId))
        co_return;
    // Read afresh after the await, because signals may have changed other fields meanwhile; a copy
    // taken before it would undo them.
    VideoCallState next = state();
    next.frontCamera = !next.frontCamera;
    setState(next);
}

void VideoCallController::toggleCamera()
{
    if (!m_deps.engine || !state().callId || state().phase != VideoPhase::active)
        return;
    const bool on = !state().cameraOn;
    // No renegotiation: the track only stops sending picture.
    m_deps.engine->setCameraOn(*state().callId, on);
    // The peer needs this to tell a camera switched off from a poor connection, as its picture
    // stops in both cases.
    send(VideoSignal{VideoSignalEvent::camera, std::nullopt, on});
    VideoCallState next = state();
    next.cameraOn = on;
    setState(next);
}

void VideoCallController::onPhone(const PhoneState &phone)
{
    // Stored first, because the two checks below read m_phone and not the argument.
    m_phone = phone;
    const bool busy = busyNow();
    const std::optional<VideoUnavailable> unavailable = unavailableNow();
    if (state().phase != VideoPhase::voice &&
        (busy || unavailable || phone.status != PhoneStatus::inCall))
        leaveVideo();
    // leaveVideo() may just have set a new state, so the copy is taken after it; an earlier copy
    // would bring the old phase back.
    VideoCallState next = state();
    next.busy = busy;
    next.unavailable = unavailable;
    setState(next);
}

void VideoCallController::onCallConfirmed(const EngineCallConfirmed &event)
{
    // A consultation leg never becomes the video call.
    if (state().callId)
        return;
    // These flags belong to one call. They are reset before unavailableNow(), or the previous
    // peer's lack of video would mark the new call as well.
    m_ownVideo = false;
    m_peerWithoutVideo = false;
    m_noCamera = false;
    VideoCallState next;
    next.supported = true;
    next.callId = event.callId;
    next.unavailable = unavailableNow();
    next.busy = busyNow();
    setState(next);
}

void VideoCallController::onCallEnded(const EngineCallEnded &event)
{
    if (state().callId != event.callId)
        return;
    clearTimers();
    m_ownVideo = false;
    // A fresh state carries no call id, which lets the next confirmed call be followed. The video
    // is not ended through the engine here, as the call itself is gone.
    VideoCallState after;
    after.supported = true;
    setState(after);
}

void VideoCallController::onOwnState()
{
    const bool active = state().phase == VideoPhase::active;
    // Runs on every state change, but only entering or leaving active has an effect; a new stream
    // revision or notice stops here.
    if (active == m_wasActive)
        return;
    // Updated before the calls below, because they can change the phone state, which leads through
    // onPhone() back into this method.
    m_wasActive = active;
    if (m_deps.screenAwake)
        unawaited(m_deps.screenAwake->keepOn(active), ignoreTaskError);
    phone()->setCallVideo(active);
    if (m_deps.mobile)
        videoSpeaker(active);
}

void VideoCallController::videoSpeaker(bool active)
{
    PhoneController *controller = phone();
    // The flag records that video, not the user, turned the speaker on. If it was off before, it
    // goes on now and off again afterwards; if it was already on, the flag stays false and nothing
    // changes. If the user switched it off during video, the check below keeps toggleSpeaker()
    // from turning it back on.
    if (active && !controller->state().isSpeakerOn) {
        m_speakerForVideo = true;
        controller->toggleSpeaker();
    } else if (!active && m_speakerForVideo) {
        m_speakerForVideo = false;
        // A speaker the user had on before video stays on.
        if (controller->state().isSpeakerOn)
            controller->toggleSpeaker();
    }
}

const ControllerProvider<VideoCallController> videoCallControllerProvider(
    [](Ref &ref) {
        VideoCallDependencies dependencies;
        dependencies.engine = ref.watch(videoCallEngineProvider);
        dependencies.camera = ref.watch(cameraPermissionProvider);
        dependencies.timeouts = ref.watch(videoTimeoutsProvider);
        dependencies.phoneEngine = ref.read(phoneEngineProvider);
        dependencies.screenAwake = ref.watch(screenAwakeGatewayProvider);
        dependencies.clock = ref.read(appClockProvider);
        dependencies.mobile = ref.watch(platformCapabilitiesProvider).isMobile();
        auto controller =
            std::make_unique<VideoCallController>(ref.container(), std::move(dependencies));
        // Ties dispose() to the end of the provider's value, so timers and engine connections are
        // released through it and not left to the destructor, which is defaulted.
        ref.endOnDispose(controller.get(), &VideoCallController::dispose);
        return controller;
    },
    {false, "videoCallController"});

} // namespace halvestra
