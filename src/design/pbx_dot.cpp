/*
 * Paints a filled circle that exactly spans a fixed square widget, asking the colour function for
 * its colour at every paint, so a repaint is enough to follow a theme change.
 */
#include "design/pbx_dot.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

PbxDot::PbxDot(int diameter, ColorFn color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFixedSize(diameter, diameter);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen no outline spreads past the rect, where the widget would clip it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color(pbxThemeOf(this)));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace halvestra
