#pragma once

#include "platform/audio/voice_player.h"

#include <QByteArray>

#include <memory>

namespace halvestra {

class MediaFilePlayer;

// Plays voice notes (AAC in MP4) from the download cache through Qt Multimedia.
class NativeVoicePlayer final : public VoicePlayer
{
    Q_OBJECT
public:
    // Plays on the output device with that id; the default one when empty or not found.
    explicit NativeVoicePlayer(QByteArray outputDeviceId = {}, QObject *parent = nullptr);
    ~NativeVoicePlayer() override;

    QCoro::Task<void> play(QString path, std::chrono::milliseconds start) override;
    void pause() override;
    void resume() override;
    void seek(std::chrono::milliseconds position) override;
    void stop() override;

private:
    MediaFilePlayer *media();

    QByteArray m_deviceId;
    std::unique_ptr<MediaFilePlayer> m_media;
};

} // namespace halvestra
