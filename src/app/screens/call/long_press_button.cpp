/*
 * Runs a hold timer beside the normal button handling, so a mouse press ends either as a click or
 * as a long press.
 */
#include "app/screens/call/long_press_button.h"

#include "design/press_hold.h"

#include <QMouseEvent>

namespace halvestra {

LongPressButton::LongPressButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hold(new PressHold(this))
{
    connect(m_hold, &PressHold::longPressed, this, &LongPressButton::longPressed);
}

void LongPressButton::mousePressEvent(QMouseEvent *event)
{
    m_hold->start();
    QAbstractButton::mousePressEvent(event);
}

void LongPressButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->cancel();
    if (m_hold->held()) {
        // The long press was the gesture: the release is no tap.
        m_hold->reset();
        // The base handler is skipped to avoid a click, so the pressed state must be lifted here.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace halvestra
