/*
 * Paints and measures a rounded button whose fill colour is asked of a function at each paint, so
 * no colour is stored that could go stale when the theme changes. The focus handlers record how
 * focus arrived, and painting turns that into the ring.
 */
#include "app/desktop/call_window_button.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

CallWindowButton::CallWindowButton(const QString &label, Fill fill, int height, QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(std::move(fill))
    , m_height(height)
{
    setUpPbxPaintedButton(this, label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

QSize CallWindowButton::sizeHint() const
{
    const PbxTextStyle style = pbxThemeOf(this).buttonLabel();
    // 24 px is 12 on each side, while painting insets the label by 8, so at this width about 8 px
    // stay spare, which also covers the fraction that int() cuts off.
    return QSize(int(pbxTextWidth(text(), style)) + 24, m_height);
}

void CallWindowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    // A disabled button fades as a whole, so its colour still tells what it does.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = m_fill(c);
    if (isDown())
        fill = fill.darker(115);
    painter.fillPath(shape, fill);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(c.onBrand, 2));
        painter.drawPath(shape);
    }
    const PbxTextStyle style = theme.buttonLabel().withColor(c.onBrand);
    paintPbxLine(painter, QRectF(rect()).adjusted(8, 0, -8, 0), text(), style, Qt::AlignCenter);
}

void CallWindowButton::focusInEvent(QFocusEvent *event)
{
    // Set before the base handler, which asks for the repaint that reads it.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void CallWindowButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace halvestra
