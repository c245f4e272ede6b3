#pragma once

#include "features/phone/phone_state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class PbxText;
class ProviderContainer;
class VideoCallView;

// The full view of the current call: ringing, being placed or answered, connected with its
// controls, the consultation before an attended transfer, a person being added, and the in-call
// keypad; while the call shows live video, the video view instead. It holds no telephony of its
// own: it shows the phone and video states and calls their controllers. The keypad flag and the
// digits sent through it live as long as the screen.
class CallScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CallScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~CallScreen() override;

    bool keypadOpen() const { return m_keypadOpen; }
    // The full-screen video view while the call shows live video; null otherwise.
    VideoCallView *videoView() const { return m_video; }
    const QString &sentDigits() const { return m_sentDigits; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    // In call, no transfer, video running: the video view takes the whole screen.
    bool showsVideo(const PhoneState &state) const;
    QWidget *buildBody(const PhoneState &state);
    void addTopGroup(QWidget *body, QVBoxLayout *column, const PhoneState &state);
    void addActionGroup(QWidget *body, QVBoxLayout *column, const PhoneState &state);
    void setKeypadOpen(bool open);
    void pressKey(const QString &key);
    QCoro::Task<void> pickTarget(ConsultationPurpose purpose);

    ProviderContainer &m_container;
    bool m_desktop;
    bool m_keypadOpen = false;
    QString m_sentDigits;
    QScrollArea *m_scroll;
    VideoCallView *m_video = nullptr;
    PbxText *m_digits = nullptr;
};

} // namespace halvestra
