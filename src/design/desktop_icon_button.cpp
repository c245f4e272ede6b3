/*
 * Draws a glyph button whose look is worked out anew at each paint from its enabled, selected,
 * hover, pressed and focus states. The setters and hover events store a value and ask for a
 * repaint. The selected flag is mirrored into Qt's checked state, which clicks leave alone.
 */
#include "design/desktop_icon_button.h"

#include "design/desktop_chrome.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

DesktopIconButton::DesktopIconButton(char32_t icon, const QString &tooltip,
                                     std::function<void()> onPressed, int iconSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
{
    setFixedSize(side, side);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Has to come before the connect, which moves the function away; an empty one leaves the
    // button disabled and unconnected.
    setEnabled(static_cast<bool>(onPressed));
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [run = std::move(onPressed)] { run(); });
}

void DesktopIconButton::setForeground(std::function<QColor(const PbxTheme &)> color)
{
    m_foreground = std::move(color);
    update();
}

void DesktopIconButton::setSelected(std::optional<bool> selected)
{
    m_selected = selected;
    // Only a button with a selected flag has a toggled state to announce.
    setCheckable(selected.has_value());
    // Follows setCheckable because Qt ignores setChecked on a button that is not checkable.
    setChecked(selected.value_or(false));
    update();
}

QSize DesktopIconButton::sizeHint() const
{
    return {side, side};
}

void DesktopIconButton::nextCheckState()
{
    // The owner decides the selected flag; a click does not flip it.
}

void DesktopIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DesktopIconButton::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = desktopControlRadius(this);
    QColor fill = Qt::transparent;
    QColor foreground = m_foreground ? m_foreground(theme) : c.text;
    // Selected wins over hover and also replaces a colour given through setForeground.
    if (m_selected.value_or(false)) {
        fill = c.primarySoft;
        foreground = c.onPrimarySoft;
    } else if (isEnabled() && (m_hovered || isDown())) {
        fill = c.muted;
    }
    // Comes last, so a disabled button that is selected keeps its soft fill but gets the subtle
    // glyph.
    if (!isEnabled())
        foreground = c.textSubtle;
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(c.focus, 2));
        // Half of the 2 pixel pen falls outside the path, so an inset of 1 keeps the ring within
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    paintPbxIcon(painter, QRectF(rect()), m_icon, m_iconSize, foreground);
}

} // namespace halvestra
