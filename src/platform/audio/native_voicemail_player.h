#pragma once

#include "platform/audio/voicemail_player.h"

#include <QByteArray>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

namespace halvestra {

// Plays recordings through Qt Multimedia. A recording is written to a file created exclusively
// under a random name (mode 0600) in a private 0700 folder of the user's own, never in the shared
// temporary folder where another local user could plant a link or read it; the file is deleted
// on stop and left-overs of an earlier run are swept when the player is made.
class NativeVoicemailPlayer final : public VoicemailPlayer
{
    Q_OBJECT
public:
    // Plays on the output device with that id (QAudioDevice::id()); the default one when empty
    // or not found.
    explicit NativeVoicemailPlayer(QByteArray outputDeviceId = {}, QObject *parent = nullptr);
    ~NativeVoicemailPlayer() override;

    void play(const QString &messageId, const QByteArray &recording,
              std::chrono::milliseconds start) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    void setRate(double rate) override;

    // The file of the recording that plays now (empty when stopped).
    QString recordingPath() const;
    // The private folder the recordings are written to; made (0700) when missing.
    static QString recordingFolder();

private:
    QMediaPlayer *player();
    // The start position and the rate reach the pipeline only once the media is loaded.
    void applyPending();

    QByteArray m_deviceId;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_pendingStart = 0;
    double m_rate = 1.0;
    bool m_loaded = false;
    bool m_stopping = false;
};

} // namespace halvestra
