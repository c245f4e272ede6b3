#pragma once

#include "platform/audio/voicemail_player.h"

#include <QByteArray>

#include <memory>

class QTemporaryFile;

namespace halvestra {

class MediaFilePlayer;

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
    std::unique_ptr<MediaFilePlayer> m_media;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace halvestra
