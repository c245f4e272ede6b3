#include "app/screens/call/long_press_button.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace halvestra {

LongPressButton::LongPressButton(QWidget *parent)
    : QAbstractButton(parent)
{
    m_hold.setSingleShot(true);
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        Q_EMIT longPressed();
    });
}

void LongPressButton::mousePressEvent(QMouseEvent *event)
{
    m_held = false;
    m_hold.start();
    QAbstractButton::mousePressEvent(event);
}

void LongPressButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold.stop();
    if (m_held) {
        // The long press was the gesture: the release is no tap.
        m_held = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace halvestra
