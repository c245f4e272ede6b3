/*
 * Keeps the sound devices in step with the microphone and speaker ids in the desktop preferences.
 * The constructor routes the stored pair, then subscribes to that pair alone; a later change is
 * compared with the pair before it, so only the side that differs is sent.
 */
#include "features/desktop/sound_selection.h"

#include "features/desktop/desktop_preferences_controller.h"
#include "features/phone/sound_devices.h"

#include <optional>
#include <utility>

namespace halvestra {

namespace {

using DevicePair = std::pair<std::optional<QString>, std::optional<QString>>;

DevicePair devicePairOf(const DesktopPreferences &preferences)
{
    return {preferences.microphoneId, preferences.speakerId};
}

// Routes what changed from `previous` to `next`; a device back to none routes nothing.
void route(SoundDevices &devices, const DevicePair &previous, const DevicePair &next)
{
    // Each side has its own try, so a microphone that can't be selected doesn't keep the speaker
    // from being routed, and neither failure reaches the caller.
    try {
        if (next.first && next.first != previous.first)
            devices.selectInput(*next.first);
    } catch (...) {
    }
    try {
        if (next.second && next.second != previous.second)
            devices.selectOutput(*next.second);
    } catch (...) {
    }
}

} // namespace

SoundSelection::SoundSelection(ProviderContainer &container, std::shared_ptr<SoundDevices> devices)
    : m_devices(std::move(devices))
{
    auto last = std::make_shared<DevicePair>(
        devicePairOf(container.read(desktopPreferencesProvider)->state()));
    // Against an empty pair, each id that is set counts as changed.
    route(*m_devices, DevicePair{}, *last);
    container.select(this, desktopPreferencesProvider, devicePairOf,
                     [this, last](const DevicePair &next) {
                         // Routing comes before the update of the shared pair, which still holds
                         // the previous choice here.
                         route(*m_devices, *last, next);
                         *last = next;
                     });
}

const Provider<std::shared_ptr<SoundSelection>> soundSelectionProvider(
    [](Ref &ref) {
        return std::make_shared<SoundSelection>(ref.container(), ref.watch(soundDevicesProvider));
    },
    {false, "soundSelection"});

} // namespace halvestra
