#pragma once

#include "features/voicemail/voicemail_records.h"

#include <QWidget>

#include <optional>

namespace halvestra {

class PbxButton;
class PbxText;
class ProviderContainer;
class VoicemailWaveformView;
struct VoicemailPlayerState;

// The chosen message beside the desktop list: caller, waveform, position, the player's
// controls, call back and message, its facts, not heard and delete, and the shared mailbox's
// note. It follows the voicemail player in place; offline disables play, not heard and delete.
class DesktopVoicemailPane : public QWidget
{
    Q_OBJECT
public:
    DesktopVoicemailPane(ProviderContainer &container, const VoicemailMessage &message,
                         std::optional<VoicemailMailbox> mailbox, bool offline, QWidget *parent);

    const VoicemailMessage &message() const { return m_message; }
    VoicemailWaveformView *waveform() const { return m_waveform; }
    PbxButton *playButton() const { return m_play; }
    PbxButton *backButton() const { return m_back; }
    PbxButton *forwardButton() const { return m_forward; }
    PbxButton *speedButton() const { return m_speed; }
    PbxButton *callBackButton() const { return m_callBack; }
    // Null when the caller has no chat person.
    PbxButton *writeButton() const { return m_write; }
    PbxButton *notHeardButton() const { return m_notHeard; }
    PbxButton *deleteButton() const { return m_delete; }
    QString positionText() const;

private:
    void follow(const VoicemailPlayerState &playback);

    ProviderContainer &m_container;
    VoicemailMessage m_message;
    bool m_offline;
    VoicemailWaveformView *m_waveform;
    PbxText *m_position;
    PbxButton *m_back;
    PbxButton *m_play;
    PbxButton *m_forward;
    PbxButton *m_speed;
    PbxText *m_failure;
    PbxButton *m_callBack;
    PbxButton *m_write = nullptr;
    PbxButton *m_notHeard;
    PbxButton *m_delete;
};

} // namespace halvestra
