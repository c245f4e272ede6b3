/*
 * Runs a single-shot timer and sets the held flag before emitting longPressed, so slots already
 * see it.
 */
#include "design/press_hold.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace halvestra {

PressHold::PressHold(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_held = true;
        Q_EMIT longPressed();
    });
}

void PressHold::start()
{
    m_held = false;
    m_timer.start();
}

void PressHold::cancel()
{
    // A hold that has already fired stays recorded.
    m_timer.stop();
}

} // namespace halvestra
