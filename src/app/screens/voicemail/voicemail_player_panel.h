#pragma once

#include "features/voicemail/voicemail_records.h"
#include "runtime/providers/provider_node.h"

#include <QWidget>

class QSlider;

namespace halvestra {

class PbxButton;
class PbxSpinner;
class PbxText;
class ProviderContainer;
struct VoicemailPlayerState;

// The open message: play and pause, the position, the speed switch and the actions. It follows
// the playback state in place; offline disables playing, seeking, marking and deleting.
class VoicemailPlayerPanel : public QWidget
{
    Q_OBJECT
public:
    VoicemailPlayerPanel(ProviderContainer &container, const VoicemailMessage &message,
                         bool offline, QWidget *parent);
    ~VoicemailPlayerPanel() override;

    const VoicemailMessage &message() const { return m_message; }
    PbxButton *playButton() const { return m_play; }
    QSlider *slider() const { return m_slider; }
    PbxButton *speedButton() const { return m_speed; }
    PbxButton *callBackButton() const { return m_callBack; }
    // Null when the caller has no chat person.
    PbxButton *writeButton() const { return m_write; }
    PbxButton *markButton() const { return m_mark; }
    PbxButton *deleteButton() const { return m_delete; }
    PbxText *failureText() const { return m_failure; }
    QString positionText() const;
    QString durationText() const;

private:
    void follow(const VoicemailPlayerState &playback);
    void showWriteButton();

    ProviderContainer &m_container;
    VoicemailMessage m_message;
    bool m_offline;
    PbxButton *m_play;
    PbxSpinner *m_spinner;
    QSlider *m_slider;
    PbxText *m_position;
    PbxText *m_duration;
    PbxButton *m_speed;
    PbxText *m_failure;
    QWidget *m_actions;
    PbxButton *m_callBack;
    PbxButton *m_write = nullptr;
    PbxButton *m_mark;
    PbxButton *m_delete;
    ProviderSubscription m_people;
    bool m_dragging = false;
};

} // namespace halvestra
