/*
 * Draws one rail button by hand and reports its clicks through the callback in Parts. The parts
 * are fixed at construction, so only hover and focus change how it looks later; a new badge or
 * selection needs a new item. The checked state mirrors the selection and is not toggled by
 * clicking.
 */
#include "app/desktop_shell/desktop_rail_item.h"

#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int itemWidth = 68;
constexpr int labelledHeight = 60;
constexpr int iconOnlyHeight = 48;

} // namespace

DesktopRailItem::DesktopRailItem(Parts parts, QWidget *parent)
    : QAbstractButton(parent)
    , m_parts(std::move(parts))
{
    // An item with a label is 68 by 60 px, one with the icon alone 68 by 48.
    setFixedSize(itemWidth, m_parts.iconOnly ? iconOnlyHeight : labelledHeight);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setChecked(m_parts.selected);
    setText(m_parts.label);
    // A positive badge that has a spoken text is added to the name, giving the label, a comma and
    // the badge text. Otherwise the name is the plain label.
    setAccessibleName(m_parts.badge > 0 && !m_parts.badgeLabel.isEmpty()
                          ? m_parts.label + QStringLiteral(", ") + m_parts.badgeLabel
                          : m_parts.label);
    if (m_parts.iconOnly)
        setToolTip(m_parts.label);
    // The connection keeps its own copy of the callback; without a callback a click does nothing.
    if (m_parts.onTap)
        connect(this, &QAbstractButton::clicked, this, [run = m_parts.onTap] { run(); });
}

// Zero and negative counts give an empty text, 99 gives "99" and 100 gives "99+".
QString DesktopRailItem::badgeText() const
{
    if (m_parts.badge <= 0)
        return {};
    return m_parts.badge < 100 ? QString::number(m_parts.badge) : QStringLiteral("99+");
}

QSize DesktopRailItem::sizeHint() const
{
    return {itemWidth, m_parts.iconOnly ? iconOnlyHeight : labelledHeight};
}

// Overridden to do nothing because a checkable QAbstractButton would otherwise flip its checked
// state on each click. The clicked signal is still sent.
void DesktopRailItem::nextCheckState()
{
    // Selection follows the location, not the click.
}

void DesktopRailItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopRailItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints from back to front: highlight, focus ring, icon, label and last the badge, which may
// cover part of the icon.
void DesktopRailItem::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_parts.selected || m_hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, c.brandHighlight);
    }
    // A 2 px pen is centred on its path, so the 1 px inset keeps the whole ring inside the widget.
    if (hasFocus()) {
        painter.setPen(QPen(c.brandAccent, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QColor iconColor = m_parts.selected ? c.brandAccent : c.onBrandMuted;
    // Without a label the icon is centred, (48 - 20) / 2 = 14 px from the top; with one it sits at
    // 10 to leave room for the text.
    const qreal iconTop = m_parts.iconOnly ? (height() - 20) / 2.0 : 10;
    paintPbxIcon(painter, QRectF(0, iconTop, width(), 20), m_parts.icon, 20, iconColor);
    if (!m_parts.iconOnly) {
        PbxTextStyle style =
            theme.text.labelSmall.resized(12, 16).withWeight(m_parts.selected ? 600 : 500);
        painter.setFont(style.font());
        painter.setPen(m_parts.selected ? c.onBrand : c.onBrandMuted);
        // The label gets 64 of the 68 px, and longer text is cut with an ellipsis.
        const QRectF label(2, 34, width() - 4, 18);
        painter.drawText(
            label, Qt::AlignHCenter | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(m_parts.label, Qt::ElideRight, int(label.width())));
    }
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont font = theme.text.labelSmall.resized(11, 14).withWeight(700).font();
        painter.setFont(font);
        const qreal textWidth = painter.fontMetrics().horizontalAdvance(badge);
        // At least 18 px wide, equal to its height, so a narrow digit gets a circle. Text 14 px
        // wide makes a pill of 24.
        const QRectF pill(38, 6, std::max<qreal>(18, textWidth + 10), 18);
        QPainterPath path;
        path.addRoundedRect(pill, 9, 9);
        painter.fillPath(path, c.brandAccent);
        painter.setPen(c.onBrandAccent);
        painter.drawText(pill, Qt::AlignCenter, badge);
    }
}

} // namespace halvestra
