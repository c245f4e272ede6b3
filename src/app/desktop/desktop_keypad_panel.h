#pragma once

#include <QWidget>

namespace halvestra {

class Keypad;
class PbxText;
class ProviderContainer;

// The dock's keypad: every key is shown in the display and sent at once as a tone (to the
// consulted party during a consultation).
class DesktopKeypadPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopKeypadPanel(ProviderContainer &container, QWidget *parent = nullptr);
    Keypad *keypad() const { return m_keypad; }
    QString display() const;

private:
    PbxText *m_display;
    Keypad *m_keypad;
};

} // namespace halvestra
