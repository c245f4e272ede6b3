#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>

#include <memory>

namespace halvestra {

class SoundDevices;

// Hands each changed microphone and speaker choice of the desktop preferences to the sound
// devices: the stored ones once at start, later ones as they are made. Going back to the
// system default routes nothing: the engine keeps its last device until the next start.
class SoundSelection : public QObject
{
    Q_OBJECT
public:
    SoundSelection(ProviderContainer &container, std::shared_ptr<SoundDevices> devices);

private:
    std::shared_ptr<SoundDevices> m_devices;
};

extern const Provider<std::shared_ptr<SoundSelection>> soundSelectionProvider;

} // namespace halvestra
