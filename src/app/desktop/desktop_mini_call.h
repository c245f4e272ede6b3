#pragma once

#include "runtime/clock/app_clock.h"

#include <QWidget>

namespace halvestra {

class CallWindowButton;
class DesktopIconButton;
class MiniToggle;
class PbxAvatar;
class PbxText;
class ProviderContainer;

// The compact window's content during a call: the line, the other party, the call clock and
// status, Mute, Hold, two ways back to the main window, and End call.
class DesktopMiniCall : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopMiniCall(ProviderContainer &container, QWidget *parent = nullptr);

    QString lineLabel() const;
    QString title() const;
    QString numberLine() const;
    QString clock() const;
    QString status() const;
    bool showsMutedStrip() const;
    bool showsConnectedDot() const;
    MiniToggle *muteToggle() const { return m_mute; }
    MiniToggle *holdToggle() const { return m_hold; }
    MiniToggle *keypadButton() const { return m_keypad; }
    MiniToggle *transferButton() const { return m_transfer; }
    DesktopIconButton *openMainButton() const { return m_openMain; }
    CallWindowButton *endButton() const { return m_end; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderClock();
    void openMain();

    ProviderContainer &m_container;
    AppTimer m_tick;
    PbxText *m_line;
    DesktopIconButton *m_openMain;
    PbxAvatar *m_avatar;
    PbxText *m_title;
    PbxText *m_number;
    PbxText *m_clock;
    QWidget *m_dot;
    PbxText *m_status;
    QWidget *m_mutedStrip;
    PbxText *m_mutedText;
    MiniToggle *m_mute;
    MiniToggle *m_hold;
    MiniToggle *m_keypad;
    MiniToggle *m_transfer;
    CallWindowButton *m_end;
};

} // namespace halvestra
