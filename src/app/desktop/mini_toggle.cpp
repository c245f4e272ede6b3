/*
 * Paints a rounded icon button whose toggled look belongs to its owner: a click changes nothing
 * here until set() brings the new state. The focus handlers note how focus arrived, and painting
 * reads that note to decide on the ring.
 */
#include "app/desktop/mini_toggle.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

MiniToggle::MiniToggle(char32_t glyph, const QString &tooltip, bool toggled, QWidget *parent)
    : QAbstractButton(parent)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    set(glyph, tooltip, toggled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(side, side);
}

void MiniToggle::set(char32_t glyph, const QString &tooltip, bool toggled)
{
    m_glyph = glyph;
    m_toggled = toggled;
    setToolTip(tooltip);
    // The button draws only a glyph, so the tooltip also serves as its name for screen readers.
    setAccessibleName(tooltip);
    setPbxAccessibleSelected(this, toggled);
    update();
}

void MiniToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    QColor fill = m_toggled ? c.onBrand : c.brandFill;
    if (isDown())
        fill = fill.darker(110);
    painter.fillPath(shape, fill);
    if (hasFocus() && m_keyboardFocus) {
        // The ring takes the icon's colour, which stands out from the fill in both looks.
        painter.setPen(QPen(m_toggled ? c.brand : c.onBrand, 2));
        painter.drawPath(shape);
    }
    paintPbxIcon(painter, QRectF(rect()), m_glyph, 18, m_toggled ? c.brand : c.onBrand);
}

void MiniToggle::focusInEvent(QFocusEvent *event)
{
    // StrongFocus accepts clicks as well as Tab, so hasFocus() alone could not tell them apart.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void MiniToggle::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace halvestra
