/*
 * Fixes the widget's thickness according to orientation and fills its whole rectangle, leaving the
 * length to the layout.
 */
#include "design/pbx_rule.h"

#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

PbxRule::PbxRule(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
}

void PbxRule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).border);
}

} // namespace halvestra
