/*
 * Plays the generated ring from a file, looped for an incoming call or once as a test. Both
 * classes make their player on first use, keep it, and get the path from ensureRingFile before
 * each play. They differ on failure: the ring swallows it, while the test sound lets it reach the
 * caller.
 */
#include "features/desktop/desktop_ringtone.h"

#include "features/desktop/ringtone_wav.h"
#include "platform/audio/ring_file.h"
#include "platform/audio/sound_file_player.h"
#include "platform/private_folder/private_folder.h"

namespace halvestra {

namespace {

constexpr double soundVolume = 0.8;

} // namespace

DesktopRingtone::~DesktopRingtone() = default;
DesktopTestSound::~DesktopTestSound() = default;

GeneratedRingtone::GeneratedRingtone(SoundFilePlayerFactory makePlayer, QString folder)
    : m_makePlayer(std::move(makePlayer))
    , m_folder(std::move(folder))
{}

// Defined here because destroying the unique_ptr needs the complete SoundFilePlayer type, which
// the header only declares.
GeneratedRingtone::~GeneratedRingtone() = default;

void GeneratedRingtone::start()
{
    if (m_playing)
        return;
    // Set ahead of the work that can throw, so a repeated start after a failure returns early
    // instead of trying again.
    m_playing = true;
    try {
        // A factory that throws leaves this empty, so the next start after a stop asks for a
        // player again.
        if (!m_player)
            m_player = m_makePlayer();
        const QString path = ensureRingFile(m_folder, ringtoneWav);
        m_player->play(path, true, soundVolume);
    } catch (...) {
        // Stays "playing" and silent until the next stop: the call rings on all the same.
    }
}

void GeneratedRingtone::stop()
{
    // Cleared even when there is no player: a start whose factory failed has set it, and the next
    // start would otherwise return at once.
    m_playing = false;
    if (!m_player)
        return;
    try {
        m_player->stop();
    } catch (...) {
    }
}

GeneratedTestSound::GeneratedTestSound(SoundFilePlayerFactory makePlayer, QString folder)
    : m_makePlayer(std::move(makePlayer))
    , m_folder(std::move(folder))
{}

GeneratedTestSound::~GeneratedTestSound() = default;

void GeneratedTestSound::play()
{
    if (!m_player)
        m_player = m_makePlayer();
    const QString path = ensureRingFile(m_folder, ringtoneWav);
    m_player->play(path, false, soundVolume);
}

const Provider<QString> ringFolderProvider([](Ref &) { return privateTempFolder(); },
                                           {false, "ringFolder"});

const Provider<SoundFilePlayerFactory> soundFilePlayerFactoryProvider(
    [](Ref &) -> SoundFilePlayerFactory { return makeSoundFilePlayer; },
    {false, "soundFilePlayerFactory"});

const Provider<std::shared_ptr<DesktopRingtone>> desktopRingtoneProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopRingtone> {
        return std::make_shared<GeneratedRingtone>(ref.read(soundFilePlayerFactoryProvider),
                                                   ref.read(ringFolderProvider));
    },
    {false, "desktopRingtone"});

const Provider<std::shared_ptr<DesktopTestSound>> desktopTestSoundProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopTestSound> {
        return std::make_shared<GeneratedTestSound>(ref.read(soundFilePlayerFactoryProvider),
                                                    ref.read(ringFolderProvider));
    },
    {false, "desktopTestSound"});

} // namespace halvestra
