/*
 * Turns a mouse release or a key press into a call of the stored callback.
 */
#include "design/pbx_tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace halvestra {

PbxTapRow::PbxTapRow(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PbxTapRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
}

void PbxTapRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onTap) {
        m_onTap();
        return;
    }
    // Other keys, and all keys when there is no callback, take QWidget's default path, which lets
    // the parent handle them.
    QWidget::keyPressEvent(event);
}

} // namespace halvestra
