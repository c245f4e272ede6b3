/*
 * Plays voice notes by forwarding to a media file player made on first use, whose activity and
 * completion signals become phases. Starting a note is a coroutine that waits until the file is
 * loaded, fails or runs out of time. Failure reaches the caller as an exception, while later
 * progress is reported through signals. The other controls do nothing until a first note has been
 * started.
 */
#include "platform/audio/native_voice_player.h"

#include "platform/audio/media_file_player.h"
#include "runtime/async/completion.h"

#include <QFileInfo>
#include <QTimer>

namespace halvestra {

namespace {

// The longest a file may take to load before playing counts as failed.
constexpr int kLoadTimeoutMs = 5000;

} // namespace

VoicePlayer::~VoicePlayer() = default;

NativeVoicePlayer::NativeVoicePlayer(QByteArray outputDeviceId, QObject *parent)
    : VoicePlayer(parent)
    , m_deviceId(std::move(outputDeviceId))
{}

NativeVoicePlayer::~NativeVoicePlayer() = default;

MediaFilePlayer *NativeVoicePlayer::media()
{
    if (m_media)
        return m_media.get();
    m_media = std::make_unique<MediaFilePlayer>(m_deviceId);
    connect(m_media.get(), &MediaFilePlayer::positionChanged, this, &VoicePlayer::positionChanged);
    connect(m_media.get(), &MediaFilePlayer::completed, this,
            [this] { Q_EMIT phaseChanged(VoicePlayerPhase::completed); });
    // Completion has its own signal, so an end of file can give both a completed and a stopped
    // phase.
    connect(m_media.get(), &MediaFilePlayer::activityChanged, this,
            [this](MediaFilePlayer::Activity activity) {
                switch (activity) {
                case MediaFilePlayer::Activity::playing:
                    Q_EMIT phaseChanged(VoicePlayerPhase::playing);
                    break;
                case MediaFilePlayer::Activity::paused:
                    Q_EMIT phaseChanged(VoicePlayerPhase::paused);
                    break;
                case MediaFilePlayer::Activity::stopped:
                    Q_EMIT phaseChanged(VoicePlayerPhase::stopped);
                    break;
                }
            });
    return m_media.get();
}

QCoro::Task<void> NativeVoicePlayer::play(QString path, std::chrono::milliseconds start)
{
    // A missing file or a folder is turned away before the player is made or a note already
    // playing is disturbed.
    if (!QFileInfo(path).isFile())
        throw VoicePlayerError("no voice note file to play");
    MediaFilePlayer *player = media();
    // Loaded, failed or too slow: whichever comes first ends the wait.
    auto ended = std::make_shared<Completion>();
    auto failed = std::make_shared<bool>(false);
    // This is the context of the handlers and the timer below. It lives in the coroutine frame, so
    // when play() ends they go with it: a file loaded after 200 ms is not failed by the timer at
    // 5000 ms.
    QObject waiting;
    connect(player, &MediaFilePlayer::loaded, &waiting, [ended] { ended->complete(); });
    connect(player, &MediaFilePlayer::failed, &waiting, [ended, failed] {
        *failed = true;
        ended->complete();
    });
    QTimer::singleShot(kLoadTimeoutMs, &waiting, [ended, failed] {
        *failed = true;
        ended->complete();
    });
    // The handlers are connected first because loaded() can be emitted from inside this call, and
    // the wait would then miss it.
    player->play(path, start);
    auto loading = waitFor(ended);
    co_await std::move(loading);
    if (*failed) {
        // Lets go of the file before throwing; listeners get a stopped phase ahead of the
        // exception.
        player->stop();
        throw VoicePlayerError("the voice note could not be played");
    }
}

void NativeVoicePlayer::pause()
{
    if (m_media)
        m_media->pause();
}

void NativeVoicePlayer::resume()
{
    if (m_media)
        m_media->resume();
}

void NativeVoicePlayer::seek(std::chrono::milliseconds position)
{
    if (m_media)
        m_media->seek(position);
}

void NativeVoicePlayer::stop()
{
    if (m_media)
        m_media->stop();
}

} // namespace halvestra
