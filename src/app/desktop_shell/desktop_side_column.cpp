/*
 * Fills the column, then draws the border over its last pixel column: at width 240 that is x =
 * 239.
 */
#include "app/desktop_shell/desktop_side_column.h"

#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

void DesktopSideColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxColors &colors = pbxColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), colors.border);
}

} // namespace halvestra
