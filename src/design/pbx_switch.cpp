/*
 * Draws a fixed-size switch over QAbstractButton, which supplies the checked state, clicks and
 * keys. The focus handlers record whether focus came from the keyboard, and paintEvent shows the
 * ring only then, so a mouse click leaves no ring.
 */
#include "design/pbx_switch.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"

#include <QFocusEvent>
#include <QPainter>

namespace halvestra {

PbxSwitch::PbxSwitch(bool on, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(on);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PbxSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    // The 2 px inset leaves room for the focus ring: 44 by 26 gives a 40 by 22 track.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? c.primary : c.muted;
    QColor thumb = isChecked() ? c.onPrimary : c.surface;
    if (!isEnabled()) {
        fill.setAlphaF(0.45);
        thumb.setAlphaF(0.8);
    }
    painter.setPen(isChecked() ? Qt::NoPen : QPen(c.outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The thumb keeps 3 px from the track's edge, so it is 16 px wide and its left edge sits at x
    // 5 when off and 23 when on.
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QRectF(x, track.top() + 3, d, d));
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(c.focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
    }
}

void PbxSwitch::focusInEvent(QFocusEvent *event)
{
    // The reason is only known in this event, so it is kept for later paints.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void PbxSwitch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace halvestra
