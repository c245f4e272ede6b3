#include "platform/audio/native_voicemail_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <unistd.h>

#include <utility>

namespace halvestra {

namespace {

const QString kFilePattern = QStringLiteral("voicemail-XXXXXX.wav");

// The folder is ours alone: a directory (not a link), owned by this user, closed to others.
bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void sweepLeftovers()
{
    QDir folder(NativeVoicemailPlayer::recordingFolder());
    const QStringList names =
        folder.entryList({QStringLiteral("voicemail-*.wav")}, QDir::Files | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

} // namespace

QString NativeVoicemailPlayer::recordingFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                           QStringLiteral("/voicemail-playback");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    return folder;
}

NativeVoicemailPlayer::NativeVoicemailPlayer(QByteArray outputDeviceId, QObject *parent)
    : VoicemailPlayer(parent)
    , m_deviceId(std::move(outputDeviceId))
{
    sweepLeftovers();
}

NativeVoicemailPlayer::~NativeVoicemailPlayer()
{
    stop();
}

QMediaPlayer *NativeVoicemailPlayer::player()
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
        if (!m_stopping && m_file)
            Q_EMIT positionChanged(std::chrono::milliseconds(position));
    });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (!m_file)
                    return;
                if (status == QMediaPlayer::EndOfMedia)
                    Q_EMIT completed();
                else if (status == QMediaPlayer::InvalidMedia)
                    Q_EMIT failed();
                else if (status == QMediaPlayer::LoadedMedia ||
                         status == QMediaPlayer::BufferedMedia)
                    applyPending();
            });
    connect(m_player.get(), &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable)
            applyPending();
    });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &) {
                if (m_file && error != QMediaPlayer::NoError)
                    Q_EMIT failed();
            });
    return m_player.get();
}

void NativeVoicemailPlayer::applyPending()
{
    if (!m_player || !m_player->isSeekable())
        return;
    if (m_pendingStart > 0)
        m_player->setPosition(std::exchange(m_pendingStart, 0));
    if (!m_loaded) {
        m_loaded = true;
        // A rate set before the pipeline was ready is recorded but not applied; setting the
        // same rate again is ignored, so it goes through 1.0.
        if (m_rate != 1.0) {
            m_player->setPlaybackRate(1.0);
            m_player->setPlaybackRate(m_rate);
        }
    }
}

void NativeVoicemailPlayer::play(const QString &, const QByteArray &recording,
                                 std::chrono::milliseconds start)
{
    stop();
    const QString folder = recordingFolder();
    if (!isPrivateFolder(folder))
        throw VoicemailPlayerError("the recording folder is not private");
    // Created with O_EXCL under a random name, mode 0600.
    auto file = std::make_unique<QTemporaryFile>(folder + u'/' + kFilePattern);
    if (!file->open() || file->write(recording) != recording.size() || !file->flush())
        throw VoicemailPlayerError("the recording could not be written");
    file->close();
    m_file = std::move(file);
    m_pendingStart = start.count();
    m_loaded = false;
    QMediaPlayer *media = player();
    // Every recording starts at normal speed; a caller wanting another sets it after play.
    m_rate = 1.0;
    media->setPlaybackRate(1.0);
    media->setSource(QUrl::fromLocalFile(m_file->fileName()));
    media->play();
    applyPending();
}

void NativeVoicemailPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void NativeVoicemailPlayer::resume()
{
    if (m_player && m_file)
        m_player->play();
}

void NativeVoicemailPlayer::stop()
{
    m_stopping = true;
    if (m_player) {
        m_player->stop();
        // The pipeline lets go of the file before it is deleted.
        m_player->setSource(QUrl());
    }
    m_stopping = false;
    m_pendingStart = 0;
    // Removes the file; one that cannot be removed is left behind without an error.
    m_file.reset();
}

void NativeVoicemailPlayer::seek(std::chrono::milliseconds position)
{
    if (!m_player || !m_file)
        return;
    if (m_player->isSeekable())
        m_player->setPosition(position.count());
    else
        m_pendingStart = position.count();
}

void NativeVoicemailPlayer::setRate(double rate)
{
    m_rate = rate;
    player()->setPlaybackRate(rate);
}

QString NativeVoicemailPlayer::recordingPath() const
{
    return m_file ? m_file->fileName() : QString();
}

} // namespace halvestra
