#pragma once

#include "runtime/providers/future_provider.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace halvestra::webrtc {
struct MediaDevice;
}

namespace halvestra {

class PhoneEngine;

enum class AudioDeviceKind { input, output };

struct AudioDevice
{
    QString id;    // the media engine's device id
    QString label; // the system's name for it; may be empty
    AudioDeviceKind kind = AudioDeviceKind::input;
    bool operator==(const AudioDevice &) const = default;
};

// The microphones and speakers calls can use, and the choice of them.
class SoundDevices
{
public:
    virtual ~SoundDevices();
    virtual QCoro::Task<QList<AudioDevice>> list() = 0;
    virtual void selectInput(const QString &id) = 0;
    virtual void selectOutput(const QString &id) = 0;
};

// Over the media engine: its device list, and the devices of the phone engine's calls.
class WebRtcSoundDevices final : public SoundDevices
{
public:
    explicit WebRtcSoundDevices(std::shared_ptr<PhoneEngine> phone);
    QCoro::Task<QList<AudioDevice>> list() override;
    void selectInput(const QString &id) override;
    void selectOutput(const QString &id) override;

private:
    std::shared_ptr<PhoneEngine> m_phone;
};

// Keeps, in the engine's order, the audio inputs and outputs of the media engine's list.
QList<AudioDevice> audioDevicesOf(const QList<webrtc::MediaDevice> &devices);

extern const Provider<std::shared_ptr<SoundDevices>> soundDevicesProvider;
// Read afresh by every new watcher; a failure stays until then.
extern const FutureProvider<QList<AudioDevice>> audioDevicesProvider;

} // namespace halvestra
