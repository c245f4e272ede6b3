/*
 * Multi-line edit that paints its own rounded box: the constructor removes the frame and the base
 * fill, event() draws fill and border on the widget itself, and the base class draws the text in
 * the viewport above.
 */
#include "design/pbx_text_area.h"

#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

PbxTextArea::PbxTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The text sits inside the field's padding; the fill and the border are drawn below it.
    setViewportMargins(14, 10, 8, 10);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

bool PbxTextArea::event(QEvent *event)
{
    // A scroll area's paintEvent receives the viewport's paint, so the widget's own paint is
    // caught here; returning true ends it before the base class draws a frame.
    if (event->type() != QEvent::Paint)
        return QPlainTextEdit::event(event);
    const PbxColors &c = pbxColorsOf(this);
    const bool focused = hasFocus();
    const qreal border = focused ? 2 : 1;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, isEnabled() ? c.surface : c.muted);
    const qreal half = border / 2;
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(half, half, -half, -half), 12 - half, 12 - half);
    painter.setPen(QPen(!isEnabled() ? c.border : focused ? c.focus : c.outline, border));
    painter.drawPath(edge);
    return true;
}

void PbxTextArea::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void PbxTextArea::focusOutEvent(QFocusEvent *event)
{
    // Border colour and width depend on focus, so the box is repainted once the base class has
    // handled the event.
    QPlainTextEdit::focusOutEvent(event);
    update();
}

} // namespace halvestra
