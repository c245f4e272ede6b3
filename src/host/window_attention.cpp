#include "host/window_attention.h"

#include <QApplication>
#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace halvestra {

WindowAttention::WindowAttention(QWidget *window)
    : m_window(window)
{}

void WindowAttention::request(bool on)
{
    if (on == m_pending)
        return;
    m_pending = on;
    if (!m_window)
        return;
    if (on) {
        QApplication::alert(m_window, 0); // until cancelled or the window is activated
        return;
    }
    // Qt offers no public way to withdraw an alert that has no time limit.
    if (QWindow *window = m_window->windowHandle(); window && window->handle())
        window->handle()->setAlertState(false);
}

} // namespace halvestra
