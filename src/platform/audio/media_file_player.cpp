/*
 * Drives one lazily made media player and turns its signals into this class's own. Starting a file
 * first stops the previous one, then hands over the new source and holds the start position back.
 * Several player signals lead to the same step, which applies position and rate once per file and
 * then announces that the file is loaded. The stored path decides whether most player signals are
 * passed on, and a flag silences those caused by stopping.
 */
#include "platform/audio/media_file_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <utility>

namespace halvestra {

MediaFilePlayer::MediaFilePlayer(QByteArray outputDeviceId, QObject *parent)
    : QObject(parent)
    , m_deviceId(std::move(outputDeviceId))
{}

MediaFilePlayer::~MediaFilePlayer()
{
    stop();
}

// Builds the player, its output and the connections together, so callers never see one without the
// others. The output device is looked up only at this point.
QMediaPlayer *MediaFilePlayer::player()
{
    if (m_player)
        return m_player.get();
    m_player = std::make_unique<QMediaPlayer>();
    m_output = std::make_unique<QAudioOutput>();
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        if (!m_deviceId.isEmpty() && device.id() == m_deviceId)
            m_output->setDevice(device);
    }
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!m_stopping && hasFile())
            Q_EMIT positionChanged(std::chrono::milliseconds(position));
    });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (!hasFile())
                    return;
                if (status == QMediaPlayer::EndOfMedia)
                    Q_EMIT completed();
                else if (status == QMediaPlayer::InvalidMedia)
                    Q_EMIT failed();
                else if (status == QMediaPlayer::LoadedMedia ||
                         status == QMediaPlayer::BufferedMedia)
                    applyPending();
            });
    // Seekability and media status can change in either order, so both lead to applyPending(),
    // which acts on the first call that finds the media seekable.
    connect(m_player.get(), &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable)
            applyPending();
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                // stop() reports the stopped state itself, so the player's own change is dropped
                // here and listeners hear of it once.
                if (m_stopping)
                    return;
                Q_EMIT activityChanged(state == QMediaPlayer::PlayingState  ? Activity::playing
                                       : state == QMediaPlayer::PausedState ? Activity::paused
                                                                            : Activity::stopped);
            });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &) {
                if (hasFile() && error != QMediaPlayer::NoError)
                    Q_EMIT failed();
            });
    return m_player.get();
}

void MediaFilePlayer::applyPending()
{
    // m_loaded makes this run once per file; without it a later buffering status would emit
    // loaded() again.
    if (!m_player || !m_player->isSeekable() || m_loaded)
        return;
    m_loaded = true;
    if (m_pendingStart > 0)
        m_player->setPosition(std::exchange(m_pendingStart, 0));
    // A rate set before the pipeline was ready is recorded but not applied; setting the same
    // rate again is ignored, so it goes through 1.0.
    if (m_rate != 1.0) {
        m_player->setPlaybackRate(1.0);
        m_player->setPlaybackRate(m_rate);
    }
    Q_EMIT loaded();
}

void MediaFilePlayer::play(const QString &path, std::chrono::milliseconds start)
{
    // This has to come before the assignments below, because stop() clears the same fields.
    stop();
    m_path = path;
    m_pendingStart = start.count();
    m_loaded = false;
    QMediaPlayer *media = player();
    m_rate = 1.0;
    media->setPlaybackRate(1.0);
    media->setSource(QUrl::fromLocalFile(path));
    media->play();
    // The media may already be seekable by now, with no further signal to wait for; otherwise this
    // call does nothing.
    applyPending();
}

void MediaFilePlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void MediaFilePlayer::resume()
{
    if (m_player && hasFile())
        m_player->play();
}

void MediaFilePlayer::stop()
{
    if (m_player) {
        m_stopping = true;
        m_player->stop();
        // The pipeline lets go of the file, so its owner may delete it.
        m_player->setSource(QUrl());
        m_stopping = false;
        // Stopping with no file set emits nothing, so repeated stops stay silent.
        if (hasFile())
            Q_EMIT activityChanged(Activity::stopped);
    }
    m_path.clear();
    m_pendingStart = 0;
    m_loaded = false;
}

void MediaFilePlayer::seek(std::chrono::milliseconds position)
{
    if (!m_player || !hasFile())
        return;
    // Before loading is done the position replaces the pending start: play at 5000 ms, then an
    // early seek to 2000 ms, starts at 2000.
    if (m_loaded && m_player->isSeekable())
        m_player->setPosition(position.count());
    else
        m_pendingStart = position.count();
}

void MediaFilePlayer::setRate(double rate)
{
    m_rate = rate;
    // This creates the player if there is none, but play() resets the rate to 1.0, so a rate has
    // to be set after it.
    player()->setPlaybackRate(rate);
}

std::chrono::milliseconds MediaFilePlayer::position() const
{
    return std::chrono::milliseconds(m_player ? m_player->position() : 0);
}

} // namespace halvestra
