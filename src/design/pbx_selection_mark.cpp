/*
 * Draws a mark in one of two shapes, chosen at construction: a disc with a check icon, or a ring
 * with a dot. That choice also fixes the size, while the selected state can change later and
 * requests a repaint. Colours are looked up at each paint, so none are stored.
 */
#include "design/pbx_selection_mark.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

PbxSelectionMark::PbxSelectionMark(bool selected, bool multiple, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_multiple(multiple)
{
    setFixedSize(sizeHint());
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxSelectionMark::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize PbxSelectionMark::sizeHint() const
{
    return m_multiple ? QSize(24, 24) : QSize(22, 22);
}

void PbxSelectionMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const QRectF box = QRectF(rect());
    if (m_multiple) {
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.primary);
            painter.drawEllipse(box);
            paintPbxIcon(painter, box, lucide::check, 16, c.onPrimary);
        } else {
            painter.setPen(QPen(c.outline, 2));
            painter.setBrush(Qt::NoBrush);
            // Half of the 2-wide pen falls outside the ellipse, so the inset of 1 keeps the stroke
            // within the widget.
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        }
        return;
    }
    painter.setPen(QPen(m_selected ? c.primary : c.outline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.primary);
        // In the 22-wide box the dot spans 5 to 17, which leaves a gap of 3 to the ring's inner
        // edge at 2.
        painter.drawEllipse(QRectF(box.center().x() - 6, box.center().y() - 6, 12, 12));
    }
}

} // namespace halvestra
