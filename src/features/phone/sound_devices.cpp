/*
 * Lists the audio devices of the media engine and passes a chosen device id on to the phone engine
 * of the calls. audioDevicesProvider obtains the device object from soundDevicesProvider and runs
 * its list; selecting an input or output goes straight to the phone engine and does not touch the
 * list.
 */
#include "features/phone/sound_devices.h"

#include "features/phone/phone_engine_provider.h"
#include "features/phone/talvenet_phone_engine.h"
#include "platform/webrtc/webrtc_engine.h"

#include <optional>
#include <utility>

namespace halvestra {

SoundDevices::~SoundDevices() = default;

QList<AudioDevice> audioDevicesOf(const QList<webrtc::MediaDevice> &devices)
{
    QList<AudioDevice> out;
    for (const webrtc::MediaDevice &device : devices) {
        // A device of another kind, such as videoinput, is left out.
        if (device.kind == QLatin1String("audioinput"))
            out.append(AudioDevice{device.deviceId, device.label, AudioDeviceKind::input});
        else if (device.kind == QLatin1String("audiooutput"))
            out.append(AudioDevice{device.deviceId, device.label, AudioDeviceKind::output});
    }
    return out;
}

WebRtcSoundDevices::WebRtcSoundDevices(std::shared_ptr<PhoneEngine> phone)
    : m_phone(std::move(phone))
{}

QCoro::Task<QList<AudioDevice>> WebRtcSoundDevices::list()
{
    // The engine lives only for this listing; the devices come back by value.
    const webrtc::WebRtcEngine engine;
    co_return audioDevicesOf(engine.enumerateDevices());
}

void WebRtcSoundDevices::selectInput(const QString &id)
{
    // Only the app's own engine has devices; a stand-in engine has nothing to route.
    if (auto *engine = dynamic_cast<TalvenetPhoneEngine *>(m_phone.get()))
        engine->useAudioInput(id);
}

void WebRtcSoundDevices::selectOutput(const QString &id)
{
    // When the cast fails the choice is dropped, as for the input.
    if (auto *engine = dynamic_cast<TalvenetPhoneEngine *>(m_phone.get()))
        engine->useAudioOutput(id);
}

const Provider<std::shared_ptr<SoundDevices>> soundDevicesProvider(
    [](Ref &ref) -> std::shared_ptr<SoundDevices> {
        return std::make_shared<WebRtcSoundDevices>(ref.read(phoneEngineProvider));
    },
    {false, "soundDevices"});

const FutureProvider<QList<AudioDevice>> audioDevicesProvider(
    [](Ref &ref) {
        const auto devices = ref.watch(soundDevicesProvider);
        // The closure shares ownership of the devices object, so it is still there when the list
        // is run.
        return std::make_unique<FutureController<QList<AudioDevice>>>(
            [devices]() -> QCoro::Task<QList<AudioDevice>> { return devices->list(); });
    },
    {true, "audioDevices"});

} // namespace halvestra
