/*
 * Paints a small translucent bar on phones and takes no space on the desktop. The platform choice
 * is turned into a fixed size once, in the constructor, and painting then goes by that width.
 */
#include "design/pbx_sheet_grabber.h"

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

PbxSheetGrabber::PbxSheetGrabber(QWidget *parent)
    : QWidget(parent)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    setFixedSize(sizeHint());
}

QSize PbxSheetGrabber::sizeHint() const
{
    return pbxDesktopChoices() ? QSize(0, 0) : QSize(36, 4);
}

void PbxSheetGrabber::paintEvent(QPaintEvent *)
{
    if (width() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = pbxColorsOf(this).outline;
    // Scaling the alpha, rather than setting it, preserves any transparency the theme colour
    // already has.
    c.setAlphaF(c.alphaF() * 0.6);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, 36, 4), 2, 2);
    painter.fillPath(bar, c);
}

} // namespace halvestra
