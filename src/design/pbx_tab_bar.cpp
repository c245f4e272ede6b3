/*
 * Paints a row of equal tabs, each an icon over a label, with a top indicator on the selected one
 * and a count badge where needed. Positions all derive from itemRect: iconRect centres the icon
 * and label in it, badgeRect hangs off the icon, and indicatorRect sits on the top edge.
 * PbxPaintedSelector holds the selection and gets the tab areas and spoken names through
 * choiceSlots and choiceNames, which list the items in the same order.
 */
#include "design/pbx_tab_bar.h"

#include "design/pbx_count_badge.h"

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

PbxTabBar::PbxTabBar(QList<PbxTabItem> items, int selected, std::function<void(int)> onSelected,
                     QWidget *parent)
    : PbxPaintedSelector(selected, std::move(onSelected), parent)
    , m_items(std::move(items))
{
    setFixedHeight(55);
    // Called once m_items is filled. Virtual calls made from the base constructor would not reach
    // this class's overrides.
    syncAccessibility();
}

void PbxTabBar::setBottomInset(int inset)
{
    m_bottomInset = inset;
    // The inset only adds surface below; the tabs stay in the top 55 px.
    setFixedHeight(55 + inset);
}

qreal PbxTabBar::effectiveTextScale() const
{
    return std::min<qreal>(textScale(), 1.1);
}

QSize PbxTabBar::sizeHint() const
{
    return QSize(360, 55 + m_bottomInset);
}

QRectF PbxTabBar::itemRect(int index) const
{
    // Four px stay free at either side. A 360 px bar with four tabs gives 88 px each, and the
    // second starts at 92. With no items the width is 0, which avoids dividing by zero.
    const qreal w = m_items.isEmpty() ? 0 : (width() - 8.0) / m_items.size();
    return QRectF(4 + index * w, 0, w, 55);
}

QRectF PbxTabBar::iconRect(int index) const
{
    const QRectF item = itemRect(index);
    const qreal label = 16 * effectiveTextScale();
    // Centres a 24 px icon, a 3 px gap and the label as one block. At scale 1 that is 43 px, so
    // the icon starts at 6; at 1.1 it is 44.6 and starts at 5.2.
    const qreal top = item.top() + (item.height() - (24 + 3 + label)) / 2;
    return QRectF(item.center().x() - 12, top, 24, 24);
}

QRectF PbxTabBar::badgeRect(int index) const
{
    const QRectF icon = iconRect(index);
    const QSizeF s = PbxCountBadge::sizeFor(m_items[index].badgeCount);
    return QRectF(QPointF(icon.left() + 12, icon.top() - 8), s);
}

QRectF PbxTabBar::indicatorRect(int index) const
{
    const QRectF item = itemRect(index);
    const qreal w = 0.52 * item.width();
    return QRectF(item.center().x() - w / 2, 0, w, 2);
}

void PbxTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    painter.fillRect(rect(), c.surface);
    painter.fillRect(QRectF(0, 0, width(), 1), c.border);
    const qreal scale = effectiveTextScale();
    for (int i = 0; i < m_items.size(); ++i) {
        // The new local hides the base's selected(), hence the explicit this.
        const bool selected = i == this->selected();
        const QColor color = selected ? c.primary : c.textMuted;
        const QRectF icon = iconRect(i);
        paintPbxIcon(painter, icon, m_items[i].icon, 24, color);
        PbxTextStyle style =
            theme.text.labelSmall.withColor(color).withWeight(selected ? 600 : 500);
        // The size is scaled by the same factor as the 16 px label line, so text and its space
        // grow together.
        style.size *= scale;
        const QRectF item = itemRect(i);
        paintPbxLine(painter,
                     QRectF(item.left() + 2, icon.bottom() + 3, item.width() - 4, 16 * scale),
                     m_items[i].label, style, Qt::AlignHCenter);
        if (selected) {
            QPainterPath bar;
            const QRectF r = indicatorRect(i);
            // Square corners on top, where it meets the bar's edge, and 2 px rounded ones below.
            bar.moveTo(r.topLeft());
            bar.lineTo(r.topRight());
            bar.lineTo(r.right(), r.bottom() - 2);
            bar.arcTo(QRectF(r.right() - 4, r.bottom() - 4, 4, 4), 0, -90);
            bar.lineTo(r.left() + 2, r.bottom());
            bar.arcTo(QRectF(r.left(), r.bottom() - 4, 4, 4), 270, -90);
            bar.closeSubpath();
            painter.fillPath(bar, c.primary);
        }
        if (m_items[i].badgeCount > 0) {
            const QRectF badge = badgeRect(i);
            QPainterPath ring;
            // A 2 px rim in the surface colour parts the badge from the icon beneath it.
            ring.addRoundedRect(badge.adjusted(-2, -2, 2, 2), 12, 12);
            painter.fillPath(ring, c.surface);
            PbxCountBadge::paint(painter, badge, m_items[i].badgeCount, PbxBadgeTone::primary,
                                 theme);
        }
    }
}

QList<QRectF> PbxTabBar::choiceSlots() const
{
    QList<QRectF> rects;
    for (int i = 0; i < m_items.size(); ++i)
        rects.append(itemRect(i));
    return rects;
}

QList<QString> PbxTabBar::choiceNames() const
{
    QList<QString> names;
    // Label "Calls" with badge label "2 missed" reads "Calls, 2 missed". A count without a
    // badgeLabel is painted but left out of the name.
    for (const PbxTabItem &item : m_items)
        names.append(item.badgeLabel.isEmpty()
                         ? item.label
                         : item.label + QStringLiteral(", ") + item.badgeLabel);
    return names;
}

} // namespace halvestra
