/*
 * Drives one player from the state of the current message. toggle() decides between pausing,
 * resuming and start(); start() fetches the recording through the voicemail controller, hands it
 * to the player and then asks for the heard mark. The player's signals, connected by listen(),
 * write the position, the end of playback and failures back into the state. m_recording tells
 * whether there is something to resume or seek in, and nextRequest() makes an older start() give
 * up when its recording arrives.
 */
#include "features/voicemail/voicemail_playback_controller.h"

#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_waveform.h"
#include "platform/api/api_exception.h"
#include "platform/audio/native_voicemail_player.h"
#include "runtime/async/unawaited.h"

#include <QPointer>

#include <algorithm>

namespace halvestra {

using std::chrono::milliseconds;

VoicemailPlaybackController::VoicemailPlaybackController(ProviderContainer &container)
    : m_container(container)
{}

// The connections are cut first, so the player, which is shared through its provider and may live
// longer, cannot call into a controller that is being destroyed.
VoicemailPlaybackController::~VoicemailPlaybackController()
{
    QObject::disconnect(m_positions);
    QObject::disconnect(m_completions);
    QObject::disconnect(m_failures);
}

std::shared_ptr<VoicemailPlayer> VoicemailPlaybackController::player() const
{
    return m_container.read(voicemailPlayerProvider);
}

QCoro::Task<void> VoicemailPlaybackController::toggle(VoicemailMessage message)
{
    if (!isAlive())
        co_return;
    const VoicemailPlayerState current = state();
    if (current.messageId == message.id) {
        if (current.phase == VoicemailPlayback::playing) {
            player()->pause();
            VoicemailPlayerState next = state();
            next.phase = VoicemailPlayback::paused;
            setState(std::move(next));
            co_return;
        }
        // Without a held recording there is nothing to resume, so a paused message falls through
        // to start().
        if (current.phase == VoicemailPlayback::paused && m_recording) {
            player()->resume();
            VoicemailPlayerState next = state();
            next.phase = VoicemailPlayback::playing;
            setState(std::move(next));
            co_return;
        }
        // A second toggle while the recording is on its way changes nothing.
        if (current.phase == VoicemailPlayback::loading)
            co_return;
    }
    auto starting = start(std::move(message));
    co_await std::move(starting);
}

QCoro::Task<void> VoicemailPlaybackController::start(VoicemailMessage message)
{
    // A newer start or a stop supersedes this one: its recording is dropped when it arrives.
    const AliveGuard current = nextRequest();
    const VoicemailPlayerState before = state();
    // Whole seconds are compared: for a 5-second message, 4900 ms gives 4 and resumes there, while
    // 5000 ms gives 5 and starts at 0. This lets a retry after a failure go on from where playback
    // broke off.
    const bool resumable =
        before.messageId == message.id && before.position.count() / 1000 < message.durationSeconds;
    VoicemailPlayerState loading;
    loading.messageId = message.id;
    loading.phase = VoicemailPlayback::loading;
    loading.position = resumable ? before.position : milliseconds(0);
    loading.rate = before.rate;
    setState(loading);

    VoicemailController *voicemail = m_container.read(voicemailProvider);
    // The voicemail controller is rebuilt when the signed-in client changes, which can happen
    // during the fetch, so the raw pointer is used afterwards only if this one is still set.
    const QPointer<VoicemailController> voicemailAlive = voicemail;
    std::optional<QByteArray> recording;
    auto fetching = voicemail->audio(message);
    try {
        recording = co_await std::move(fetching);
    } catch (const ApiException &) {
    }
    if (!current)
        co_return;
    // No recording (signed out, a failed fetch, an empty answer) cannot play: failed, so the
    // next toggle tries again instead of finding the message stuck in loading.
    if (!recording || recording->isEmpty()) {
        fail();
        co_return;
    }
    const std::shared_ptr<VoicemailPlayer> output = player();
    m_recording = recording;
    // Connected before play(), so that signals sent during that call are not missed.
    listen(output.get());
    try {
        output->play(message.id, *recording, loading.position);
        // The rate comes from the state of now, not from the copy made at the start, since
        // toggleRate() may have run during the fetch.
        if (state().rate != 1.0)
            output->setRate(state().rate);
    } catch (const VoicemailPlayerError &) {
        fail();
        co_return;
    }
    VoicemailPlayerState playing = state();
    playing.phase = VoicemailPlayback::playing;
    playing.waveform = voicemailWaveform(*recording);
    setState(std::move(playing));
    if (voicemailAlive)
        unawaited(voicemail->setHeard(message, true), ignoreTaskError);
}

// Dropping the recording makes the next toggle() fetch it again. The message id, position and rate
// stay, so that retry can resume.
void VoicemailPlaybackController::fail()
{
    m_recording.reset();
    QObject::disconnect(m_positions);
    QObject::disconnect(m_completions);
    QObject::disconnect(m_failures);
    VoicemailPlayerState failed = state();
    failed.phase = VoicemailPlayback::failed;
    failed.waveform.clear();
    setState(std::move(failed));
}

void VoicemailPlaybackController::listen(VoicemailPlayer *output)
{
    // Events of an earlier recording no longer reach the state.
    QObject::disconnect(m_positions);
    QObject::disconnect(m_completions);
    QObject::disconnect(m_failures);
    m_positions =
        connect(output, &VoicemailPlayer::positionChanged, this, [this](milliseconds position) {
            if (!isAlive())
                return;
            VoicemailPlayerState next = state();
            next.position = position;
            setState(std::move(next));
        });
    m_completions = connect(output, &VoicemailPlayer::completed, this, [this] {
        if (!isAlive())
            return;
        // The recording stays loaded: the next toggle plays it from the start.
        VoicemailPlayerState next = state();
        next.phase = VoicemailPlayback::paused;
        next.position = milliseconds(0);
        setState(std::move(next));
    });
    m_failures = connect(output, &VoicemailPlayer::failed, this, [this] {
        if (isAlive() && state().messageId)
            fail();
    });
}

void VoicemailPlaybackController::stop()
{
    if (!isAlive())
        return;
    // Ends a start() that still waits for its recording, which would otherwise begin to play after
    // the stop.
    nextRequest();
    player()->stop();
    m_recording.reset();
    QObject::disconnect(m_positions);
    QObject::disconnect(m_completions);
    QObject::disconnect(m_failures);
    VoicemailPlayerState idle;
    idle.rate = state().rate;
    setState(std::move(idle));
}

void VoicemailPlaybackController::stopIf(const QString &messageId)
{
    if (state().messageId == messageId)
        stop();
}

void VoicemailPlaybackController::seek(const VoicemailMessage &message, milliseconds position)
{
    if (!isAlive() || state().messageId != message.id)
        return;
    VoicemailPlayerState next = state();
    next.position = position;
    setState(std::move(next));
    if (m_recording)
        player()->seek(position);
}

void VoicemailPlaybackController::seekBy(const VoicemailMessage &message, milliseconds offset)
{
    // A negative duration counts as 0, because std::clamp needs a lower bound that is not above
    // the upper one. For an 8-second message at 6000 ms, an offset of +5000 gives 11000, which is
    // cut to 8000.
    const milliseconds duration = std::chrono::seconds(std::max(0, message.durationSeconds));
    seek(message, std::clamp(state().position + offset, milliseconds(0), duration));
}

void VoicemailPlaybackController::toggleRate()
{
    if (!isAlive())
        return;
    VoicemailPlayerState next = state();
    // The exact comparison holds because the rate is only assigned 1.0 or fastRate, never
    // computed.
    next.rate = next.rate == 1.0 ? fastRate : 1.0;
    // A rate chosen while not playing reaches the player at the next start.
    if (next.phase == VoicemailPlayback::playing)
        player()->setRate(next.rate);
    setState(std::move(next));
}

const Provider<std::shared_ptr<VoicemailPlayer>> voicemailPlayerProvider(
    [](Ref &ref) -> std::shared_ptr<VoicemailPlayer> {
        auto native = std::make_shared<NativeVoicemailPlayer>();
        // A weak pointer, since a shared one held by the callback would itself keep the player
        // alive.
        const std::weak_ptr<VoicemailPlayer> weak = native;
        ref.onDispose([weak] {
            if (auto player = weak.lock())
                player->stop();
        });
        return native;
    },
    {false, "voicemailPlayerProvider"});

const ControllerProvider<VoicemailPlaybackController> voicemailPlaybackProvider(
    [](Ref &ref) { return std::make_unique<VoicemailPlaybackController>(ref.container()); },
    {false, "voicemailPlaybackProvider"});

} // namespace halvestra
