/*
 * Plays voicemail recordings handed over as bytes by writing them to a temporary file and giving
 * its path to a media file player. The temporary file object owns the file on disk, so dropping
 * that object deletes it. Each start first stops the old recording, then checks the folder, writes
 * the file and begins playback. Stopping goes the other way: the player releases the file before
 * it is deleted.
 */
#include "platform/audio/native_voicemail_player.h"

#include "platform/audio/media_file_player.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

#include <utility>

namespace halvestra {

namespace {

const QString kFilePattern = QStringLiteral("voicemail-XXXXXX.wav");

// The folder is ours alone: a directory (not a link), owned by this user, closed to others.
bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    // The permissions must match exactly, so a folder with mode 0750 is refused. Qt reports the
    // owner's rights a second time as those of the current user, hence both sets of flags.
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Removes files whose names fit kFilePattern, which remain when an earlier run ended without
// reaching stop().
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
    // Also applied to a folder that already existed. The result is not checked here; play() tests
    // the folder before it writes.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    return folder;
}

NativeVoicemailPlayer::NativeVoicemailPlayer(QByteArray outputDeviceId, QObject *parent)
    : VoicemailPlayer(parent)
    , m_media(std::make_unique<MediaFilePlayer>(std::move(outputDeviceId)))
{
    sweepLeftovers();
    connect(m_media.get(), &MediaFilePlayer::positionChanged, this,
            &VoicemailPlayer::positionChanged);
    // Neither completion nor failure deletes the file; it stays until stop(), the next play() or
    // destruction.
    connect(m_media.get(), &MediaFilePlayer::completed, this, &VoicemailPlayer::completed);
    connect(m_media.get(), &MediaFilePlayer::failed, this, &VoicemailPlayer::failed);
}

NativeVoicemailPlayer::~NativeVoicemailPlayer()
{
    // m_file is declared after m_media and would be destroyed first, so the explicit stop keeps
    // the order of player, then file.
    stop();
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
    // A short write counts as failure. The local pointer then deletes the partial file during the
    // throw, and m_file stays empty. The flush matters because the player reads the file by its
    // name.
    if (!file->open() || file->write(recording) != recording.size() || !file->flush())
        throw VoicemailPlayerError("the recording could not be written");
    // Closing keeps the file on disk; it is removed when the QTemporaryFile is destroyed.
    file->close();
    m_file = std::move(file);
    // Every recording starts at normal speed; a caller wanting another sets it after play.
    m_media->play(m_file->fileName(), start);
}

void NativeVoicemailPlayer::pause()
{
    m_media->pause();
}

void NativeVoicemailPlayer::resume()
{
    m_media->resume();
}

void NativeVoicemailPlayer::stop()
{
    m_media->stop();
    // Removes the file; one that cannot be removed is left behind without an error.
    m_file.reset();
}

void NativeVoicemailPlayer::seek(std::chrono::milliseconds position)
{
    m_media->seek(position);
}

void NativeVoicemailPlayer::setRate(double rate)
{
    m_media->setRate(rate);
}

QString NativeVoicemailPlayer::recordingPath() const
{
    return m_file ? m_file->fileName() : QString();
}

} // namespace halvestra
