/*
 * Records one voice note at a time and publishes its phase: idle, starting, recording, then
 * stopped or back to idle. start asks for permission, opens the recorder and starts the ticks;
 * onTick counts the length and onLevel gathers the loudness. stopRecording, reached from finish or
 * from the length limit, builds the RecordedVoice, while cancel and failures end in discard, which
 * deletes the file. A cancel can arrive during an await, so start checks the phase again before it
 * goes on.
 */
#include "features/chat/voice/voice_recording_controller.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/voice/voice_gateway.h"
#include "features/chat/voice/voice_waveform.h"
#include "features/phone/phone_controller.h"
#include "platform/audio/voice_recorder.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <algorithm>

namespace halvestra {

using std::chrono::milliseconds;

namespace {

constexpr qint64 kDefaultLimitMs = 300000;

} // namespace

VoiceRecordingController::VoiceRecordingController(ProviderContainer &container)
    : m_container(container)
{
    // A call that reaches the call screen takes the microphone: the recording is deleted.
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.showsCallScreen(); },
        [this](bool onScreen) {
            if (onScreen)
                unawaited(cancel(), ignoreTaskError);
        });
}

VoiceRecordingController::~VoiceRecordingController()
{
    stopTimers();
}

std::shared_ptr<VoiceRecorder> VoiceRecordingController::recorder() const
{
    return m_container.read(voiceRecorderProvider);
}

bool VoiceRecordingController::callOnScreen() const
{
    return m_container.read(phoneControllerProvider)->state().showsCallScreen();
}

// Read on each tick, so a limit that becomes known during a recording applies to it.
qint64 VoiceRecordingController::maxMs() const
{
    return m_container.read(voiceRecordingLimitProvider);
}

QCoro::Task<VoiceStartResult> VoiceRecordingController::start(QString key)
{
    if (callOnScreen())
        co_return VoiceStartResult::inCall;
    // The guard, recorder and clock are fetched before the first await, so later steps can use
    // them without going through the controller.
    const AliveGuard alive = guard();
    const std::shared_ptr<VoiceRecorder> device = recorder();
    const std::shared_ptr<AppClock> clock = m_container.read(appClockProvider);
    // This also covers a stopped recording that still waits for its composer: its file is deleted.
    if (state().phase != VoiceRecordingPhase::idle) {
        auto cancelling = cancel();
        co_await std::move(cancelling);
        if (!alive)
            co_return VoiceStartResult::failed;
    }
    VoiceRecordingState starting;
    starting.phase = VoiceRecordingPhase::starting;
    starting.key = key;
    // Published before permission is asked, so that cancel finds something to end; its return to
    // idle is what the checks below notice.
    setState(starting);

    bool started = false;
    bool broke = false;
    // Held here as well: a controller found dead after an await may be gone by the next one.
    QString path;
    try {
        auto asking = device->hasPermission();
        if (!co_await std::move(asking)) {
            if (alive)
                reset();
            co_return VoiceStartResult::denied;
        }
        // A cancel while the permission was asked wins.
        if (!alive || state().phase != VoiceRecordingPhase::starting)
            co_return VoiceStartResult::failed;
        // A call may have come up while the permission question was open.
        if (callOnScreen()) {
            reset();
            co_return VoiceStartResult::inCall;
        }
        path = device->newPath();
        // Stored before the recorder opens the file, so discard can delete it if opening fails.
        m_path = path;
        m_allLevels.clear();
        auto opening = device->start(path);
        co_await std::move(opening);
        started = true;
        // Levels are collected from here; only a live controller in `recording` shows them.
        QObject::disconnect(m_levels);
        m_levels = connect(device.get(), &VoiceRecorder::levelMeasured, this,
                           [this](double level) { onLevel(level); });
    } catch (const std::exception &) {
        broke = true;
    }
    // C++ allows no co_await inside a catch block, so the flag carries the failure to here. The
    // path is still empty if the error came before newPath.
    if (broke) {
        if (alive) {
            auto discarding = discard();
            co_await std::move(discarding);
        } else if (!path.isEmpty()) {
            device->remove(path);
        }
        co_return VoiceStartResult::failed;
    }
    if (!alive || state().phase != VoiceRecordingPhase::starting) {
        // Nobody is left to finish this recording: it ends here and its file goes.
        if (alive)
            QObject::disconnect(m_levels);
        // cancel leaves the recorder alone during starting, so a recorder that has opened in the
        // meantime must be ended here.
        if (started) {
            auto dropping = device->cancel();
            co_await std::move(dropping);
        }
        device->remove(path);
        co_return VoiceStartResult::failed;
    }
    VoiceRecordingState recording;
    recording.phase = VoiceRecordingPhase::recording;
    recording.key = key;
    setState(recording);
    // Ticks begin only now, so the time spent on permission and opening does not count towards the
    // length.
    m_ticks = clock->periodic(tick, [this] { onTick(); });
    co_return VoiceStartResult::started;
}

void VoiceRecordingController::onTick()
{
    if (!isAlive() || state().phase != VoiceRecordingPhase::recording)
        return;
    VoiceRecordingState next = state();
    next.elapsed += tick;
    next.recorded.reset();
    next.limitReached = false;
    setState(next);
    // The new length is published before the check, so the state shows the last tick too. With a
    // limit of 300000 ms the stop comes on tick 3000.
    if (next.elapsed.count() >= maxMs())
        unawaited(stopAtLimit(), ignoreTaskError);
}

void VoiceRecordingController::onLevel(double level)
{
    // Added before the phase check: levels measured before the recording phase is published still
    // belong to the final waveform.
    m_allLevels.append(level);
    if (!isAlive() || state().phase != VoiceRecordingPhase::recording)
        return;
    VoiceRecordingState next = state();
    next.levels.append(level);
    // Drops the oldest levels beyond the window; the 41st level pushes out the first.
    if (next.levels.size() > VoiceRecordingState::liveLevels)
        next.levels.remove(0, next.levels.size() - VoiceRecordingState::liveLevels);
    next.recorded.reset();
    next.limitReached = false;
    setState(std::move(next));
}

// When nothing is recording, returns what the state holds: the kept note after a stop at the
// limit, otherwise none. This is how finish collects a note the limit has already ended.
QCoro::Task<std::optional<RecordedVoice>> VoiceRecordingController::stopRecording(bool limitReached)
{
    if (state().phase != VoiceRecordingPhase::recording)
        co_return state().recorded;
    const AliveGuard alive = guard();
    const std::shared_ptr<VoiceRecorder> device = recorder();
    const std::optional<QString> key = state().key;
    const milliseconds elapsed = state().elapsed;
    const qint64 limit = maxMs();
    // The phase stays recording while the recorder stops, so the ticks must end first; otherwise
    // the length would run on and could trigger the limit again.
    stopTimers();
    std::optional<QString> path;
    try {
        auto stopping = device->stop();
        path = co_await std::move(stopping);
        // A recorder that names no file is taken to have written to the path chosen in start.
        if (!path)
            path = m_path;
    } catch (const std::exception &) {
        path.reset();
    }
    if (!alive)
        co_return std::nullopt;
    // Five ticks make exactly 500 ms and are kept; four make 400 ms and are deleted.
    if (!path || elapsed < shortest) {
        auto discarding = discard();
        co_await std::move(discarding);
        co_return std::nullopt;
    }
    const qint64 length = device->lengthOf(*path);
    if (!alive)
        co_return std::nullopt;
    RecordedVoice voice;
    voice.path = *path;
    // Ticks can overshoot a limit that is no multiple of 100: with 1050 ms the stop comes at 1100,
    // and the note is given 1050.
    voice.durationMs = std::min<qint64>(elapsed.count(), limit);
    voice.waveform = voiceWaveform(m_allLevels);
    voice.sizeBytes = std::max<qint64>(length, 0);
    VoiceRecordingState stopped;
    stopped.phase = VoiceRecordingPhase::stopped;
    stopped.key = key;
    stopped.elapsed = elapsed;
    stopped.levels = state().levels;
    stopped.recorded = voice;
    stopped.limitReached = limitReached;
    setState(std::move(stopped));
    co_return voice;
}

QCoro::Task<void> VoiceRecordingController::stopAtLimit()
{
    auto stopping = stopRecording(true);
    co_await std::move(stopping);
}

// The file stays on disk and passes to the caller, as reset only forgets its path. Called during
// starting, this returns none, and the idle phase makes start drop its recording.
QCoro::Task<std::optional<RecordedVoice>> VoiceRecordingController::finish()
{
    const AliveGuard alive = guard();
    auto stopping = stopRecording(false);
    std::optional<RecordedVoice> voice = co_await std::move(stopping);
    if (alive)
        reset();
    co_return voice;
}

QCoro::Task<void> VoiceRecordingController::cancel()
{
    if (state().phase == VoiceRecordingPhase::idle)
        co_return;
    const AliveGuard alive = guard();
    stopTimers();
    // Only this phase has a recorder to cancel here. Its errors are swallowed so that the file is
    // still deleted below.
    if (state().phase == VoiceRecordingPhase::recording) {
        const std::shared_ptr<VoiceRecorder> device = recorder();
        try {
            auto cancelling = device->cancel();
            co_await std::move(cancelling);
        } catch (const std::exception &) {
        }
    }
    if (!alive)
        co_return;
    auto discarding = discard();
    co_await std::move(discarding);
}

QCoro::Task<void> VoiceRecordingController::discard()
{
    stopTimers();
    // A stopped recording names its own file, which may differ from the path chosen in start. The
    // name is copied before the fields that hold it are cleared.
    const std::optional<QString> file =
        state().recorded ? std::optional<QString>(state().recorded->path) : m_path;
    m_path.reset();
    m_allLevels.clear();
    if (file)
        recorder()->remove(*file);
    if (isAlive())
        reset();
    co_return;
}

// Deletes nothing, so a caller that wants the file gone must take the path first, as discard does.
void VoiceRecordingController::reset()
{
    m_path.reset();
    setState(VoiceRecordingState{});
}

void VoiceRecordingController::stopTimers()
{
    m_ticks.cancel();
    QObject::disconnect(m_levels);
}

const ControllerProvider<VoiceRecordingController> voiceRecordingProvider(
    [](Ref &ref) { return std::make_unique<VoiceRecordingController>(ref.container()); },
    {false, "voiceRecordingProvider"});

const Provider<qint64> voiceRecordingLimitProvider(
    [](Ref &ref) -> qint64 {
        const std::optional<qint64> limit =
            ref.select(collaborationProvider, [](const CollaborationState &s) {
                // Without a status there is no limit to select, and the default below applies.
                return s.status ? std::optional<qint64>(s.status->limits.maxVoiceMs)
                                : std::optional<qint64>();
            });
        return limit.value_or(kDefaultLimitMs);
    },
    {false, "voiceRecordingLimitProvider"});

} // namespace halvestra
