/*
 * Lays out, paints and hit-tests wrapping text chips, each with an optional count badge, on a
 * single widget. chipBoxes() is the one source of geometry: painting, clicks, height-for-width and
 * the accessible nodes all read it, so they agree at a given width. A click only reports an index
 * through the callback; the highlight moves when setSelected() is called.
 */
#include "design/pbx_quiet_filter.h"

#include "design/pbx_choice_item.h"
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

PbxQuietFilter::PbxQuietFilter(QList<PbxChoiceItem> items, int selected,
                               std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selected(selected)
    , m_onChanged(std::move(onChanged))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    syncAccessibility();
}

void PbxQuietFilter::setSelected(int index)
{
    m_selected = index;
    syncAccessibility();
    update();
}

qreal PbxQuietFilter::chipWidth(int index) const
{
    // Padding of 12 on each side plus the label width rounded up; a badge adds a gap of 6 and its
    // own width. A label of 40.3 with a 20-wide badge gives 24 + 41 + 6 + 20 = 91.
    qreal w = 24 + std::ceil(pbxTextWidth(m_items[index].label, pbxThemeOf(this).text.labelLarge));
    if (m_items[index].badgeCount > 0)
        w += 6 + PbxCountBadge::sizeFor(m_items[index].badgeCount).width();
    return w;
}

QList<QRectF> PbxQuietFilter::chipBoxes(int width) const
{
    QList<QRectF> boxes;
    qreal x = 0;
    qreal y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const qreal w = chipWidth(i);
        // The x > 0 test keeps a chip wider than the widget on the line it starts, so no empty
        // line appears above it. At width 200, chips of 90, 80 and 60 start at 0, 94 and 178; the
        // third would end at 238 and wraps.
        if (x > 0 && x + w > width) {
            x = 0;
            y += 44 + 4;
        }
        boxes.append(QRectF(x, y + 4, w, 36));
        x += w + 4;
    }
    return boxes;
}

QSize PbxQuietFilter::sizeHint() const
{
    qreal w = 0;
    for (int i = 0; i < m_items.size(); ++i)
        w += chipWidth(i) + (i ? 4 : 0);
    return QSize(int(std::ceil(w)), 44);
}

int PbxQuietFilter::heightForWidth(int width) const
{
    const QList<QRectF> boxes = chipBoxes(width);
    // The last chip lies on the lowest line, so its bottom plus the 4 below it is the full height:
    // 44 for one line, 92 for two.
    return boxes.isEmpty() ? 0 : int(std::ceil(boxes.last().bottom() + 4));
}

void PbxQuietFilter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    const QList<QRectF> boxes = chipBoxes(width());
    for (int i = 0; i < boxes.size(); ++i) {
        const bool selected = i == m_selected;
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(boxes[i], 10, 10);
            painter.fillPath(shape, c.primarySoft);
        }
        const PbxTextStyle style =
            theme.text.labelLarge.withColor(selected ? c.onPrimarySoft : c.textMuted);
        const qreal tw = std::ceil(pbxTextWidth(m_items[i].label, style));
        const QRectF content = boxes[i].adjusted(12, 0, -12, 0);
        paintPbxLine(painter, QRectF(content.left(), content.top(), tw + 1, content.height()),
                     m_items[i].label, style);
        if (m_items[i].badgeCount > 0) {
            const QSizeF s = PbxCountBadge::sizeFor(m_items[i].badgeCount);
            PbxCountBadge::paint(
                painter,
                QRectF(QPointF(content.left() + tw + 6, content.center().y() - s.height() / 2), s),
                m_items[i].badgeCount, PbxBadgeTone::danger, theme);
        }
    }
}

void PbxQuietFilter::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<QRectF> boxes = chipBoxes(width());
    for (int i = 0; i < boxes.size(); ++i) {
        // The click area takes in the 4 above and below the chip, but not the gaps between chips.
        if (boxes[i].adjusted(0, -4, 0, 4).contains(event->position())) {
            if (m_onChanged)
                m_onChanged(i);
            return;
        }
    }
}

void PbxQuietFilter::resizeEvent(QResizeEvent *)
{
    syncAccessibility();
}

void PbxQuietFilter::syncAccessibility()
{
    QList<QString> names;
    for (const PbxChoiceItem &item : m_items)
        names.append(pbxChoiceName(item));
    syncPbxAccessibleNodes(this, m_nodes, names, m_selected, chipBoxes(width()));
}

} // namespace halvestra
