#include "platform/audio/sound_file_player.h"

#include <QSoundEffect>
#include <QUrl>

namespace halvestra {

SoundFilePlayer::~SoundFilePlayer() = default;

namespace {

// A sound effect plays PCM WAV files with sample-exact loops, which the ring's cadence needs.
class EffectSoundFilePlayer final : public SoundFilePlayer
{
public:
    void play(const QString &path, bool loop, double volume) override
    {
        m_effect.stop();
        m_effect.setLoopCount(loop ? QSoundEffect::Infinite : 1);
        m_effect.setVolume(static_cast<float>(volume));
        const QUrl source = QUrl::fromLocalFile(path);
        // The same file again would not be reloaded: a changed ring file must be read afresh.
        if (m_effect.source() == source)
            m_effect.setSource(QUrl());
        m_effect.setSource(source);
        m_effect.play();
    }

    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};

} // namespace

std::unique_ptr<SoundFilePlayer> makeSoundFilePlayer()
{
    return std::make_unique<EffectSoundFilePlayer>();
}

} // namespace halvestra
