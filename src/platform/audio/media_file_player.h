#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace halvestra {

// One local sound file at a time through Qt Multimedia, on a chosen output. The player object
// is made at the first use and kept. A start position reaches the pipeline only once the media
// is loaded, so it is held until then. Voicemail and voice notes both play through it.
class MediaFilePlayer : public QObject
{
    Q_OBJECT
public:
    enum class Activity { playing, paused, stopped };

    // Plays on the output device with that id (QAudioDevice::id()); the default one when empty
    // or not found.
    explicit MediaFilePlayer(QByteArray outputDeviceId = {}, QObject *parent = nullptr);
    ~MediaFilePlayer() override;

    // Loads the file, moves to the start position once loaded and plays, at normal speed.
    void play(const QString &path, std::chrono::milliseconds start);
    void pause();
    // Continues a loaded file.
    void resume();
    // Stops and lets go of the file; nothing when no player was made yet.
    void stop();
    void seek(std::chrono::milliseconds position);
    void setRate(double rate);

    bool hasFile() const { return !m_path.isEmpty(); }
    std::chrono::milliseconds position() const;

Q_SIGNALS:
    // The file is loaded and at its start position.
    void loaded();
    void positionChanged(std::chrono::milliseconds position);
    // Playing, paused or stopped, as the player reports it.
    void activityChanged(MediaFilePlayer::Activity activity);
    // The file played to its end.
    void completed();
    // The player gave up on the file after play() had taken it.
    void failed();

private:
    QMediaPlayer *player();
    void applyPending();

    QByteArray m_deviceId;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    QString m_path;
    qint64 m_pendingStart = 0;
    double m_rate = 1.0;
    bool m_loaded = false;
    bool m_stopping = false;
};

} // namespace halvestra
