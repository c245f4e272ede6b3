#pragma once

#include "features/chat/voice/voice_recording_controller.h"
#include "runtime/providers/provider_container.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class DesktopIconButton;
class PbxText;
class VoiceRoundButton;
class VoiceWaveform;

// Takes the place of the composer's input row while its recording runs: delete, the recording
// dot, the time, the live levels and stop-and-send, with a hint under them; while the record
// control is still held, a lock hint floats above the send control. The parent must already sit
// below a localisation scope and a theme.
class VoiceRecorderBar : public QWidget
{
    Q_OBJECT
public:
    VoiceRecorderBar(ProviderContainer &container, std::function<void()> onSend,
                     std::function<void()> onDelete, bool holding, QWidget *parent = nullptr);

    DesktopIconButton *deleteButton() const { return m_delete; }
    VoiceRoundButton *sendButton() const { return m_send; }
    VoiceWaveform *waveform() const { return m_waveform; }
    PbxText *timeLabel() const { return m_time; }
    PbxText *hint() const { return m_hint; }
    QWidget *lockHint() const { return m_lock; }
    bool dotLit() const { return m_recording; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(const VoiceRecordingState &state, qint64 limitMs);
    void placeLockHint();

    ProviderContainer &m_container;
    bool m_holding;
    bool m_recording = false;
    DesktopIconButton *m_delete = nullptr;
    QWidget *m_dot = nullptr;
    PbxText *m_time = nullptr;
    VoiceWaveform *m_waveform = nullptr;
    VoiceRoundButton *m_send = nullptr;
    PbxText *m_hint = nullptr;
    QWidget *m_lock = nullptr;
};

} // namespace halvestra
