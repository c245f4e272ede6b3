/*
 * Paints a title bar button by hand from its kind and the theme. Enter and leave events flip the
 * hover flag and ask for a repaint. The paint then reads that flag and the pressed state, lays the
 * fill first and draws the glyph over it.
 */
#include "design/desktop_caption_button.h"

#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

DesktopCaptionButton::DesktopCaptionButton(Kind kind, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setFixedSize(46, 40);
    setToolTip(label);
    setAccessibleName(label);
    // Keeps a click on the caption from taking the keyboard focus away from the window's content.
    setFocusPolicy(Qt::NoFocus);
}

QColor DesktopCaptionButton::hoverColor(const PbxTheme &theme) const
{
    return m_kind == Kind::close ? theme.colors.dangerFill : theme.colors.border;
}

void DesktopCaptionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopCaptionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DesktopCaptionButton::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown())
        painter.fillRect(rect(), hoverColor(theme));
    const QColor ink = theme.colors.text;
    const QPointF centre = QRectF(rect()).center();
    // An icon size of 14 gives 7, so the minimize line runs from 7 left to 7 right of the centre.
    const qreal half = iconSize() / 2.0;
    switch (m_kind) {
    case Kind::minimize:
        painter.setPen(QPen(ink, 1.2));
        painter.drawLine(QPointF(centre.x() - half, centre.y()),
                         QPointF(centre.x() + half, centre.y()));
        break;
    case Kind::maximize:
        painter.setPen(QPen(ink, 1.2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 on each side: with half at 7 the square is 12 wide.
        painter.drawRect(
            QRectF(centre.x() - half + 1, centre.y() - half + 1, 2 * half - 2, 2 * half - 2));
        break;
    case Kind::close:
        paintPbxIcon(painter, QRectF(rect()), lucide::x, iconSize(), ink);
        break;
    }
}

} // namespace halvestra
