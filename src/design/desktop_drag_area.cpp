/*
 * Turns a left press followed by enough movement into a system window move. The press stores its
 * point, a move past the drag distance uses it up and a release clears it, so one press starts at
 * most one window move.
 */
#include "design/desktop_drag_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace halvestra {

DesktopDragArea::DesktopDragArea(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void DesktopDragArea::startWindowMove(QWidget *widget)
{
    QWidget *top = widget->window();
    // The handle is null while the window has no native window yet; the call then does nothing.
    if (QWindow *handle = top->windowHandle())
        handle->startSystemMove();
}

void DesktopDragArea::mousePressEvent(QMouseEvent *event)
{
    // Presses the child's controls take never arrive here: only empty parts start a drag.
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void DesktopDragArea::mouseMoveEvent(QMouseEvent *event)
{
    // Both axes are added: with a start distance of 10, 6 across and 4 down is enough.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_pressedAt.reset();
        startWindowMove(this);
        Q_EMIT windowMoveRequested();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DesktopDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvestra
