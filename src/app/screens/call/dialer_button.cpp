/*
 * Paints the dialer's two kinds of round glyph button and gives them their label, role, cursor and
 * focus for pointer, keyboard and assistive use; clicks and long presses come from the base class.
 */
#include "app/screens/call/dialer_button.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

DialerButton::DialerButton(Kind kind, char32_t glyph, const QString &label, QWidget *parent)
    : LongPressButton(parent)
    , m_kind(kind)
    , m_glyph(glyph)
{
    setAccessibleName(label);
    setToolTip(label);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void DialerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    QColor glyph = c.textMuted;
    if (m_kind == Kind::call) {
        painter.setPen(Qt::NoPen);
        // The pressed colour is applied after this choice, so it wins over the enabled and
        // disabled fills.
        QColor fill = isEnabled() ? c.primary : c.muted;
        if (isDown())
            fill = c.primaryPressed;
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        glyph = isEnabled() ? c.onPrimary : c.textSubtle;
    } else if (isDown() || underMouse()) {
        // The erase kind has no circle at rest; pressing or hovering puts one behind the glyph.
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.muted);
        painter.drawEllipse(QRectF(rect()));
    }
    paintPbxIcon(painter, QRectF(rect()), m_glyph, 24, glyph);
}

} // namespace halvestra
