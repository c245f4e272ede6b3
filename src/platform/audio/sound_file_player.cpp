#include "platform/audio/sound_file_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace halvestra {

SoundFilePlayer::~SoundFilePlayer() = default;

namespace {

class MediaSoundFilePlayer final : public SoundFilePlayer
{
public:
    MediaSoundFilePlayer() { m_player.setAudioOutput(&m_output); }

    void play(const QString &path, bool loop, double volume) override
    {
        m_player.stop();
        m_player.setLoops(loop ? QMediaPlayer::Infinite : 1);
        m_output.setVolume(static_cast<float>(volume));
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
    }

    void stop() override { m_player.stop(); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

std::unique_ptr<SoundFilePlayer> makeSoundFilePlayer()
{
    return std::make_unique<MediaSoundFilePlayer>();
}

} // namespace halvestra
