#pragma once

#include <QObject>
#include <QTimer>

namespace halvestra {

// Times a press held for the platform's press-and-hold interval. The owner starts it on a press
// and cancels it on a move or a release; `held` tells whether the hold fired, so the release
// that ends a long press can be swallowed instead of counting as a tap.
class PressHold : public QObject
{
    Q_OBJECT
public:
    explicit PressHold(QObject *parent = nullptr);

    void start();
    void cancel();
    bool held() const { return m_held; }
    // Forgets a fired hold once its release was handled.
    void reset() { m_held = false; }

Q_SIGNALS:
    void longPressed();

private:
    QTimer m_timer;
    bool m_held = false;
};

} // namespace halvestra
