/*
 * Paints a row of segments on one widget and supplies the selector base class with their slots and
 * names. mode() weighs the natural widths against the room available, segmentSlots() divides the
 * width accordingly, and segmentBoxes() shrinks the slots to the painted shapes. No layout is
 * stored, so each call works from the current width, theme and text scale.
 */
#include "design/pbx_segmented.h"

#include "design/pbx_choice_item.h"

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

PbxSegmented::PbxSegmented(QList<PbxChoiceItem> items, int selected,
                           std::function<void(int)> onChanged, QWidget *parent)
    : PbxPaintedSelector(selected, std::move(onChanged), parent)
    , m_items(std::move(items))
{
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    // Virtual calls made while the base class is being constructed would not reach this class's
    // choiceSlots() and choiceNames(), so the sync waits until m_items is filled.
    syncAccessibility();
}

qreal PbxSegmented::naturalWidth(int index) const
{
    PbxTextStyle style = pbxThemeOf(this).text.labelLarge;
    style.size *= textScale();
    style.letterSpacing *= textScale();
    // The 15 is the 1.5 slot inset and the 6 text padding, counted on both sides. A badge adds 12:
    // a gap of 4 and a dot of 8, as paintEvent() draws them.
    qreal w = std::ceil(pbxTextWidth(m_items[index].label, style)) + 15;
    if (m_items[index].badgeCount > 0)
        w += 12;
    return w;
}

PbxSegmented::Mode PbxSegmented::mode() const
{
    const qsizetype n = m_items.size();
    if (n == 0)
        return Mode::equal;
    const qreal available = width() - 3;
    qreal sum = 0;
    bool allFit = true;
    for (int i = 0; i < n; ++i) {
        const qreal w = naturalWidth(i);
        sum += w;
        // At width 303 there are 300 to share. Natural widths 90, 120 and 60 sum to 270, but 120
        // exceeds the equal share of 100, so the mode is proportional; 90, 150 and 80 sum to 320
        // and give compact.
        if (w > available / n)
            allFit = false;
    }
    if (allFit)
        return Mode::equal;
    return sum > available ? Mode::compact : Mode::proportional;
}

QList<QRectF> PbxSegmented::segmentSlots() const
{
    QList<QRectF> slots;
    const qsizetype n = m_items.size();
    if (n == 0)
        return slots;
    const Mode m = mode();
    QList<qreal> weights;
    qreal total = 0;
    for (int i = 0; i < n; ++i) {
        const qreal w = m == Mode::equal ? 1 : std::round(naturalWidth(i));
        weights.append(w);
        total += w;
    }
    const qreal available = width() - 3;
    qreal x = 1.5;
    for (int i = 0; i < n; ++i) {
        // Weights 90, 120 and 60 over 300 give slots of 100, 133.3 and 66.7. In compact mode the
        // same formula shrinks the segments below their natural widths.
        const qreal w = total > 0 ? available * weights[i] / total : 0;
        slots.append(QRectF(x, 0, w, 44));
        x += w;
    }
    return slots;
}

QList<QRectF> PbxSegmented::segmentBoxes() const
{
    QList<QRectF> boxes;
    for (const QRectF &slot : segmentSlots())
        boxes.append(slot.adjusted(1.5, 3, -1.5, -3));
    return boxes;
}

QSize PbxSegmented::sizeHint() const
{
    qreal sum = 3;
    for (int i = 0; i < m_items.size(); ++i)
        sum += naturalWidth(i);
    return QSize(int(std::ceil(sum)), 44);
}

void PbxSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(track, c.muted);
    const QList<QRectF> boxes = segmentBoxes();
    const bool compact = mode() == Mode::compact;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF box = boxes[i];
        const bool selected = i == this->selected();
        if (selected) {
            paintPbxShadows(painter, box, 9, theme.shadows.low);
            QPainterPath shape;
            shape.addRoundedRect(box, 9, 9);
            painter.fillPath(shape, theme.isDark() ? c.raised : c.surface);
        }
        PbxTextStyle style = theme.text.labelLarge.withColor(selected ? c.text : c.textMuted);
        style.size *= textScale();
        style.letterSpacing *= textScale();
        const QRectF content = box.adjusted(6, 0, -6, 0);
        const bool badge = m_items[i].badgeCount > 0;
        const qreal badgeSpace = badge ? 12 : 0;
        const qreal natural = pbxTextWidth(m_items[i].label, style);
        const qreal room = std::max<qreal>(0, content.width() - badgeSpace);
        const qreal textWidth = std::min(natural, room);
        // Centres label and dot as one group. With 100 of content, a 50-wide label and a badge,
        // the text starts at 19 and the dot ends at 81, leaving 19 on both sides.
        qreal x = content.left() + (content.width() - textWidth - badgeSpace) / 2;
        PbxTextBlock block;
        block.setStyle(style);
        block.setText(m_items[i].label);
        block.setMaxLines(1);
        // Labels are allowed to shrink only in compact mode, where the natural widths do not all
        // fit.
        block.setScaleDown(compact);
        block.setAlignment(Qt::AlignVCenter);
        block.paint(painter, QRectF(x, box.top(), textWidth + 0.5, box.height()));
        if (badge) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.primary);
            painter.drawEllipse(QRectF(x + textWidth + 4, box.center().y() - 4, 8, 8));
        }
    }
}

QList<QString> PbxSegmented::choiceNames() const
{
    QList<QString> names;
    for (const PbxChoiceItem &item : m_items)
        names.append(pbxChoiceName(item));
    return names;
}

} // namespace halvestra
