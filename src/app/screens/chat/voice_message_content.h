#pragma once

#include "features/chat/message.h"
#include "features/chat/voice/voice_playback_controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QWidget>

namespace halvestra {

class VoiceRoundButton;
class VoiceSeekArea;
class VoiceWaveform;

// The body of a voice message in a bubble: the play control, the note's waveform with its
// played part (a tap, or a drag while the note is current, seeks), and the time. The parent
// must already sit below a localisation scope and a theme.
class VoiceMessageContent : public QWidget
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 236;

    VoiceMessageContent(ProviderContainer &container, Message message, bool mine,
                        QWidget *parent = nullptr);

    VoiceRoundButton *playButton() const { return m_play; }
    QWidget *seekArea() const;
    VoiceWaveform *waveform() const { return m_waveform; }
    QString timeText() const { return m_time; }
    // The played fraction shown.
    double progress() const { return m_progress; }

    // Seeks to the fraction of the note, as a tap there does.
    void seekAt(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(const VoicePlaybackState &playback);
    void toggle();
    void reportWhenDone(QCoro::Task<VoicePlayResult> task);
    void report(VoicePlayResult result);

    ProviderContainer &m_container;
    Message m_message;
    bool m_mine;
    VoiceRoundButton *m_play = nullptr;
    VoiceSeekArea *m_area = nullptr;
    VoiceWaveform *m_waveform = nullptr;
    QString m_time;
    double m_progress = 0;
};

} // namespace halvestra
