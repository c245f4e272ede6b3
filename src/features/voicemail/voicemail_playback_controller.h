#pragma once

#include "features/voicemail/voicemail_records.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMetaObject>

#include <chrono>
#include <memory>
#include <optional>

namespace halvestra {

class VoicemailPlayer;

enum class VoicemailPlayback { idle, loading, playing, paused, failed };

struct VoicemailPlayerState
{
    std::optional<QString> messageId; // loaded or loading; none when idle
    VoicemailPlayback phase = VoicemailPlayback::idle;
    std::chrono::milliseconds position{0};
    double rate = 1.0;      // 1.0 or 1.5; survives stops and message changes
    QList<double> waveform; // 48 bars once the current message plays, else empty

    bool playing(const QString &id) const
    {
        return messageId == id && phase == VoicemailPlayback::playing;
    }
    bool operator==(const VoicemailPlayerState &) const = default;
};

// One voicemail message plays at a time: fetched through the voicemail controller, played by
// the VoicemailPlayer, marked heard once it plays. A start whose recording does not arrive, or
// whose file or player fails, ends in `failed`, from which the next toggle starts again.
class VoicemailPlaybackController : public StateController<VoicemailPlayerState>
{
    Q_OBJECT
public:
    static constexpr double fastRate = 1.5;

    explicit VoicemailPlaybackController(ProviderContainer &container);
    ~VoicemailPlaybackController() override;

    // Play, pause, resume or start over.
    QCoro::Task<void> toggle(VoicemailMessage message);
    void stop();
    // Stops only when the message is the current one (before deleting it or marking it).
    void stopIf(const QString &messageId);
    // For the current message only: the position at once, the player when a recording is
    // loaded.
    void seek(const VoicemailMessage &message, std::chrono::milliseconds position);
    // The position moved by the offset, kept within 0 .. the message's duration.
    void seekBy(const VoicemailMessage &message, std::chrono::milliseconds offset);
    void toggleRate();

    bool hasRecording() const { return m_recording.has_value(); }

private:
    QCoro::Task<void> start(VoicemailMessage message);
    void listen(VoicemailPlayer *player);
    void fail();
    std::shared_ptr<VoicemailPlayer> player() const;

    ProviderContainer &m_container;
    std::optional<QByteArray> m_recording;
    QMetaObject::Connection m_positions;
    QMetaObject::Connection m_completions;
    QMetaObject::Connection m_failures;
};

// The one audio output of the run (the native player); stopped when the provider goes.
extern const Provider<std::shared_ptr<VoicemailPlayer>> voicemailPlayerProvider;
extern const ControllerProvider<VoicemailPlaybackController> voicemailPlaybackProvider;

} // namespace halvestra
