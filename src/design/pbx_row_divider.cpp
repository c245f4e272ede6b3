/*
 * Draws a thin horizontal line from an indent to the right edge and keeps it out of the
 * accessibility tree.
 */
#include "design/pbx_row_divider.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace halvestra {

PbxRowDivider::PbxRowDivider(int indent, QWidget *parent)
    : QWidget(parent)
    , m_indent(indent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxRowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The clamp yields an empty rectangle when the indent exceeds the width, as with indent 16 at
    // width 10.
    painter.fillRect(QRect(m_indent, 0, std::max(0, width() - m_indent), 1),
                     pbxColorsOf(this).border);
}

} // namespace halvestra
