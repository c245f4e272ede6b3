#pragma once

#include "features/phone/phone_state.h"
#include "features/phone/video_call_state.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class CallRoundAction;
class PhoneController;

// What the controls row needs besides the phone controller.
struct CallControlsSetup
{
    bool mobile = true;
    bool consultation = false; // only Mute, Speaker or Sound, and Keypad
    bool adding = false;       // no Transfer and Add person
    std::function<void()> openKeypad;
    std::function<void()> openSoundDevices; // desktop only
    std::function<void(ConsultationPurpose)> pickTarget;
    // The Video control is shown only with a video state of a followed call.
    std::optional<VideoCallState> video;
    std::function<void()> requestVideo;
};

// The call's toggles in a centred wrap: Mute, Speaker (phone) or Sound (desktop), Keypad, Video,
// Hold, Transfer and Add person.
class CallControls : public QWidget
{
    Q_OBJECT
public:
    CallControls(const PhoneState &state, PhoneController *phone, CallControlsSetup setup,
                 QWidget *parent);

    const QList<CallRoundAction *> &actions() const { return m_actions; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<CallRoundAction *> m_actions;
    // The width the actions were last placed in; the height asked of the layout follows it.
    int m_placedWidth = 0;
};

} // namespace halvestra
