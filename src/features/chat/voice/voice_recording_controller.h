#pragma once

#include "features/chat/voice/recorded_voice.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace halvestra {

class VoiceRecorder;

enum class VoiceRecordingPhase { idle, starting, recording, stopped };
enum class VoiceStartResult { started, inCall, denied, failed };

struct VoiceRecordingState
{
    static constexpr qsizetype liveLevels = 40;

    VoiceRecordingPhase phase = VoiceRecordingPhase::idle;
    // The composer that started the recording.
    std::optional<QString> key;
    // Counted in ticks of 100 ms, never read from a clock.
    std::chrono::milliseconds elapsed{0};
    // The last 40 input levels, oldest first.
    QList<double> levels;
    // Only while stopped.
    std::optional<RecordedVoice> recorded;
    // Only in the stop the length limit made.
    bool limitReached = false;

    bool activeFor(const QString &composerKey) const
    {
        return phase != VoiceRecordingPhase::idle && key == composerKey;
    }
    bool operator==(const VoiceRecordingState &) const = default;
};

// The one voice recording of the run: started by a composer, counted in 100-ms ticks, stopped
// at the PBX's length limit, kept or deleted. No recording runs while a call is on the call
// screen; one that is running when a call comes there is deleted.
class VoiceRecordingController : public StateController<VoiceRecordingState>
{
    Q_OBJECT
public:
    // Recordings shorter than this are taken for a slip and deleted.
    static constexpr std::chrono::milliseconds shortest{500};
    static constexpr std::chrono::milliseconds tick{100};

    explicit VoiceRecordingController(ProviderContainer &container);
    ~VoiceRecordingController() override;

    // Starts recording for the composer of the key, first cancelling a recording of any
    // composer.
    QCoro::Task<VoiceStartResult> start(QString key);
    // The kept recording, or none when it was too short or could not be completed; idle
    // afterwards.
    QCoro::Task<std::optional<RecordedVoice>> finish();
    // Idle afterwards, with the recording's file deleted.
    QCoro::Task<void> cancel();

private:
    QCoro::Task<std::optional<RecordedVoice>> stopRecording(bool limitReached);
    // The stop the length limit makes; the recording waits in `stopped` for the composer.
    QCoro::Task<void> stopAtLimit();
    QCoro::Task<void> discard();
    void onTick();
    void onLevel(double level);
    void reset();
    void stopTimers();
    bool callOnScreen() const;
    qint64 maxMs() const;
    std::shared_ptr<VoiceRecorder> recorder() const;

    ProviderContainer &m_container;
    AppTimer m_ticks;
    QMetaObject::Connection m_levels;
    // Every level since the start, for the note's waveform.
    QList<double> m_allLevels;
    std::optional<QString> m_path;
};

extern const ControllerProvider<VoiceRecordingController> voiceRecordingProvider;
// The longest voice note in milliseconds: the PBX's limit, five minutes while it is not known.
extern const Provider<qint64> voiceRecordingLimitProvider;

} // namespace halvestra
