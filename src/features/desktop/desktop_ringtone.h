#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace halvestra {

class SoundFilePlayer;

// The ring of an incoming call.
class DesktopRingtone
{
public:
    virtual ~DesktopRingtone();
    // Rings in a loop until stop; a second start while ringing changes nothing.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The sound the settings play to try the speaker.
class DesktopTestSound
{
public:
    virtual ~DesktopTestSound();
    // Plays the ring once; throws when it cannot be played.
    virtual void play() = 0;
};

using SoundFilePlayerFactory = std::function<std::unique_ptr<SoundFilePlayer>()>;

// The generated ring played from the ring file of the private temporary folder, looped at
// volume 0.8. Failures are swallowed: a ring that cannot play stays silent, and the call still
// rings everywhere else.
class GeneratedRingtone final : public DesktopRingtone
{
public:
    explicit GeneratedRingtone(SoundFilePlayerFactory makePlayer, QString folder);
    ~GeneratedRingtone() override;

    void start() override;
    void stop() override;

    bool playing() const { return m_playing; }
    // None until the first start.
    SoundFilePlayer *player() const { return m_player.get(); }

private:
    SoundFilePlayerFactory m_makePlayer;
    QString m_folder;
    std::unique_ptr<SoundFilePlayer> m_player;
    bool m_playing = false;
};

// The generated ring played once at volume 0.8 with a player of its own.
class GeneratedTestSound final : public DesktopTestSound
{
public:
    explicit GeneratedTestSound(SoundFilePlayerFactory makePlayer, QString folder);
    ~GeneratedTestSound() override;

    void play() override;

private:
    SoundFilePlayerFactory m_makePlayer;
    QString m_folder;
    std::unique_ptr<SoundFilePlayer> m_player;
};

// Both write the ring file into this folder; tests point it elsewhere.
extern const Provider<QString> ringFolderProvider;
// How the sounds get their players; tests record instead of playing.
extern const Provider<SoundFilePlayerFactory> soundFilePlayerFactoryProvider;
extern const Provider<std::shared_ptr<DesktopRingtone>> desktopRingtoneProvider;
extern const Provider<std::shared_ptr<DesktopTestSound>> desktopTestSoundProvider;

} // namespace halvestra
