/*
 * Plays one voice note at a time through the shared VoicePlayer and publishes its progress as
 * state. toggle and seek go to open when the note is not already playing or paused; open plays a
 * cached file at once, or asks for a download and remembers the node in m_awaited. onTransfers
 * then sees that download end and continues through playCached to play. Other calls can run during
 * an await, so the steps after one look again at the AliveGuard or the state before they publish.
 */
#include "features/chat/voice/voice_playback_controller.h"

#include "features/chat/voice/voice_gateway.h"
#include "features/files/file_gateway.h"
#include "features/files/transfer_controller.h"
#include "features/phone/phone_controller.h"
#include "platform/audio/voice_player.h"
#include "runtime/async/unawaited.h"

#include <algorithm>
#include <cmath>

namespace halvestra {

using std::chrono::milliseconds;

VoicePlaybackController::VoicePlaybackController(ProviderContainer &container)
    : m_container(container)
{
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.showsCallScreen(); },
        [this](bool onScreen) {
            if (onScreen)
                unawaited(stop(), ignoreTaskError);
        });
    container.listen(this, transferControllerProvider,
                     [this](const TransferList &, const TransferList &) { onTransfers(); });
    VoicePlayer *output = player().get();
    // Positions count only while playing, so a late report after a pause or stop cannot overwrite
    // the position already shown.
    m_positions = connect(output, &VoicePlayer::positionChanged, this, [this](milliseconds at) {
        if (!isAlive() || state().phase != VoicePlaybackPhase::playing)
            return;
        VoicePlaybackState next = state();
        next.position = at;
        setState(std::move(next));
    });
    // A completion is taken only while playing; one that arrives while the next note is loading
    // must not clear that note's state.
    m_phases = connect(output, &VoicePlayer::phaseChanged, this, [this](VoicePlayerPhase phase) {
        if (isAlive() && phase == VoicePlayerPhase::completed &&
            state().phase == VoicePlaybackPhase::playing)
            setState(VoicePlaybackState{});
    });
}

// The player belongs to its provider and can outlive this controller, so both connections are cut
// before the members go.
VoicePlaybackController::~VoicePlaybackController()
{
    QObject::disconnect(m_positions);
    QObject::disconnect(m_phases);
}

std::shared_ptr<VoicePlayer> VoicePlaybackController::player() const
{
    return m_container.read(voicePlayerProvider);
}

bool VoicePlaybackController::callOnScreen() const
{
    return m_container.read(phoneControllerProvider)->state().showsCallScreen();
}

// Runs on every change of the transfer list and does nothing unless open left a node in m_awaited.
void VoicePlaybackController::onTransfers()
{
    if (!m_awaited)
        return;
    const TransferList transfers = m_container.read(transferControllerProvider)->state();
    for (const Transfer &transfer : transfers) {
        // m_awaited is tested again for each transfer because a match further up in this loop
        // empties it, and the comparison below dereferences it.
        if (!m_awaited || transfer.kind != TransferKind::download ||
            transfer.nodeId != m_awaited->id)
            continue;
        if (transfer.status == FileTransferStatus::done) {
            // Emptied before playback starts, so a second matching transfer or the next list
            // change does not start the same note again.
            const NodeRef node = *std::exchange(m_awaited, std::nullopt);
            unawaited(playCached(node), ignoreTaskError);
        } else if (transfer.status == FileTransferStatus::failed) {
            m_awaited.reset();
            fail();
        }
    }
}

// Acts on the current note according to its phase and opens any other note from the beginning. The
// message is taken by value because the coroutine may still need it after the caller has moved on.
QCoro::Task<VoicePlayResult> VoicePlaybackController::toggle(Message message)
{
    if (callOnScreen())
        co_return VoicePlayResult::inCall;
    if (message.attachments.isEmpty())
        co_return VoicePlayResult::failed;
    if (state().isCurrent(message.id)) {
        const std::shared_ptr<VoicePlayer> output = player();
        switch (state().phase) {
        case VoicePlaybackPhase::playing: {
            output->pause();
            VoicePlaybackState next = state();
            next.phase = VoicePlaybackPhase::paused;
            setState(std::move(next));
            co_return VoicePlayResult::ok;
        }
        case VoicePlaybackPhase::paused: {
            output->resume();
            VoicePlaybackState next = state();
            next.phase = VoicePlaybackPhase::playing;
            setState(std::move(next));
            co_return VoicePlayResult::ok;
        }
        // A second press while the note loads changes nothing; the load goes on.
        case VoicePlaybackPhase::loading:
            co_return VoicePlayResult::ok;
        case VoicePlaybackPhase::idle:
            break;
        }
    }
    auto opening = open(std::move(message), milliseconds(0));
    co_return co_await std::move(opening);
}

// For the current note only the position moves, so a paused note stays paused. A note that is
// still loading is opened again with the new target.
QCoro::Task<VoicePlayResult> VoicePlaybackController::seek(Message message, double fraction)
{
    const qint64 totalMs = message.voice ? message.voice->durationMs : 0;
    // NaN would pass through std::clamp unchanged and has no usable rounding, so it counts as the
    // start.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // Rounded to the microsecond as the note's time is kept, then to the player's milliseconds.
    const auto micros = std::llround(double(totalMs) * 1000.0 * clamped);
    // The division drops the rest: a 4000 ms note at 0.3333 gives 1333200 microseconds and so 1333
    // ms.
    const milliseconds target(micros / 1000);
    const VoicePlaybackPhase phase = state().phase;
    if (state().isCurrent(message.id) &&
        (phase == VoicePlaybackPhase::playing || phase == VoicePlaybackPhase::paused)) {
        player()->seek(target);
        VoicePlaybackState next = state();
        next.position = target;
        setState(std::move(next));
        co_return VoicePlayResult::ok;
    }
    if (callOnScreen())
        co_return VoicePlayResult::inCall;
    if (message.attachments.isEmpty())
        co_return VoicePlayResult::failed;
    auto opening = open(std::move(message), target);
    co_return co_await std::move(opening);
}

// Both callers have checked that the message has an attachment, which first() below relies on. The
// result ok also covers a load that was overtaken by another call, and a download that is only
// queued; a failure after that shows as a return to idle.
QCoro::Task<VoicePlayResult> VoicePlaybackController::open(Message message, milliseconds start)
{
    const AliveGuard alive = guard();
    // Copied into this coroutine: the provider's function is itself a coroutine whose capture
    // lives in the function object, so that object must last until the download call has finished.
    const VoiceNoteDownload download = m_container.read(voiceNoteDownloadProvider);
    auto stopping = stop();
    co_await std::move(stopping);
    if (!alive)
        co_return VoicePlayResult::ok;
    const NodeRef node = message.attachments.first();
    // Kept in a member because play may run much later, from onTransfers, when this coroutine has
    // ended.
    m_start = start;
    VoicePlaybackState loading;
    loading.messageId = message.id;
    loading.phase = VoicePlaybackPhase::loading;
    loading.position = start;
    setState(loading);
    auto looking = cachedPath(node);
    const std::optional<QString> cached = co_await std::move(looking);
    // A stop or another note opened during the lookup changes messageId, and this load then gives
    // way.
    if (!alive || !state().isCurrent(message.id))
        co_return VoicePlayResult::ok;
    if (cached) {
        auto playing = play(*cached);
        co_return co_await std::move(playing);
    }
    // Set before the download is asked for, so that a list change made while it is being queued
    // already finds the node.
    m_awaited = node;
    auto downloading = download(node);
    const bool queued = co_await std::move(downloading);
    // If onTransfers has already dealt with the node, or another note is awaited, the state is no
    // longer this call's to reset.
    if (!queued && alive && m_awaited == node) {
        m_awaited.reset();
        fail();
        co_return VoicePlayResult::failed;
    }
    co_return VoicePlayResult::ok;
}

// Returns the path only for a file of at least one byte. A negative length counts as not cached
// and removes nothing.
QCoro::Task<std::optional<QString>> VoicePlaybackController::cachedPath(NodeRef node)
{
    const std::shared_ptr<FileGateway> files = m_container.read(fileGatewayProvider);
    auto targeting = files->downloadTarget(node.id, 0, node.name);
    const QString path = co_await std::move(targeting);
    auto measuring = files->lengthOf(path);
    const qint64 length = co_await std::move(measuring);
    if (length >= 1)
        co_return path;
    // An empty file would keep the download from starting (the file is there) and the note in
    // `loading` for good: it goes, so the download brings the real one.
    if (length == 0) {
        auto removing = files->remove(path);
        co_await std::move(removing);
    }
    co_return std::nullopt;
}

QCoro::Task<VoicePlayResult> VoicePlaybackController::play(QString path)
{
    // Checked here too, since a download can end long after toggle or seek looked. Going back to
    // idle keeps the note from staying in loading.
    if (callOnScreen()) {
        if (isAlive())
            setState(VoicePlaybackState{});
        co_return VoicePlayResult::inCall;
    }
    const AliveGuard alive = guard();
    const std::shared_ptr<VoicePlayer> output = player();
    // Read before the await, because another open may change m_start while the file loads.
    const milliseconds start = m_start;
    bool failed = false;
    try {
        auto playing = output->play(path, start);
        co_await std::move(playing);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!alive)
        co_return failed ? VoicePlayResult::failed : VoicePlayResult::ok;
    if (failed) {
        fail();
        co_return VoicePlayResult::failed;
    }
    // A stop while the file loaded leaves nothing to play.
    if (!state().messageId) {
        output->stop();
        co_return VoicePlayResult::ok;
    }
    VoicePlaybackState next = state();
    next.phase = VoicePlaybackPhase::playing;
    next.position = start;
    setState(std::move(next));
    co_return VoicePlayResult::ok;
}

// Looks the file up again instead of relying on the transfer's status; if it is missing or empty,
// the wait ends as a failure.
QCoro::Task<void> VoicePlaybackController::playCached(NodeRef node)
{
    const AliveGuard alive = guard();
    auto looking = cachedPath(node);
    const std::optional<QString> cached = co_await std::move(looking);
    if (!alive)
        co_return;
    if (!cached) {
        fail();
        co_return;
    }
    auto playing = play(*cached);
    co_await std::move(playing);
}

QCoro::Task<void> VoicePlaybackController::stop()
{
    // Forgets the awaited node first, so a download that ends later starts nothing. The download
    // itself is not cancelled.
    m_awaited.reset();
    if (state().messageId) {
        // The state goes idle before the player stops, so signals the player sends while stopping
        // fail the phase checks in the constructor's handlers.
        if (isAlive())
            setState(VoicePlaybackState{});
        try {
            player()->stop();
        } catch (const std::exception &) {
        }
    }
    co_return;
}

// Failure has no phase of its own: the state returns to idle, and only the result of the call
// tells the caller.
void VoicePlaybackController::fail()
{
    if (isAlive())
        setState(VoicePlaybackState{});
}

const ControllerProvider<VoicePlaybackController> voicePlaybackProvider(
    [](Ref &ref) { return std::make_unique<VoicePlaybackController>(ref.container()); },
    {false, "voicePlaybackProvider"});

// The transfer queue downloads the note without opening it; it counts as queued once the queue
// holds a download of that node (a queue without file spaces takes none).
const Provider<VoiceNoteDownload> voiceNoteDownloadProvider(
    [](Ref &ref) -> VoiceNoteDownload {
        ProviderContainer &container = ref.container();
        // Holds the container by reference, so the function must not be called after the container
        // is gone.
        return [&container](NodeRef node) -> QCoro::Task<bool> {
            const auto transfers = container.read(transferControllerProvider);
            auto queuing = transfers->download(node, false);
            co_await std::move(queuing);
            // Read after the await, so the list includes what the call has just queued.
            const TransferList list = transfers->state();
            co_return std::any_of(list.begin(), list.end(), [&](const Transfer &t) {
                return t.kind == TransferKind::download && t.nodeId == node.id;
            });
        };
    },
    {false, "voiceNoteDownloadProvider"});

} // namespace halvestra
