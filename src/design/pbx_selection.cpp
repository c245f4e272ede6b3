/*
 * Implements a family of self-painted selection controls together with the small parts around
 * them, such as badges, marks and captions. The controls with several choices share one pattern:
 * geometry is computed afresh from the current size, painting and hit-testing both use it, and
 * syncNodes() mirrors each choice as an invisible child widget. A click only calls the callback;
 * the highlight moves when setSelected() is called. Badges inside chips and tabs are painted
 * through PbxCountBadge's static functions, so they match the standalone badge widget.
 */
#include "design/pbx_selection.h"

#include "core/platform_capabilities.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

namespace {

// An invisible node that gives a painted part of a control its own accessible button.
QWidget *accessibleNode(QWidget *parent, const QString &name, bool selected)
{
    auto *node = new QWidget(parent);
    // The node lies over a painted part, so mouse events must pass through it to the control,
    // which does its own hit-testing.
    node->setAttribute(Qt::WA_TransparentForMouseEvents);
    node->setAccessibleName(name);
    setPbxAccessibleRole(node, PbxAccessibleRole::button);
    setPbxAccessibleSelected(node, selected);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    node->show();
    return node;
}

// Matches nodes to names by position: surplus nodes are deleted from the end, absent ones
// appended, and all are then updated in place. Going from three names to five keeps the three
// existing widgets and adds two.
void syncNodes(QWidget *parent, QList<QWidget *> &nodes, const QList<QString> &names, int selected,
               const QList<QRectF> &rects)
{
    // Taking the node out of the list before deleting it leaves no dangling pointer behind.
    while (nodes.size() > names.size())
        delete nodes.takeLast();
    while (nodes.size() < names.size())
        nodes.append(accessibleNode(parent, QString(), false));
    for (int i = 0; i < names.size(); ++i) {
        nodes[i]->setAccessibleName(names[i]);
        // A selected index outside the list leaves every node unselected.
        setPbxAccessibleSelected(nodes[i], i == selected);
        // Nodes without a rectangle keep their old geometry. toAlignedRect() rounds outwards, so a
        // slot from 1.5 to 101.5 becomes 1 to 102 and is fully covered.
        if (i < rects.size())
            nodes[i]->setGeometry(rects[i].toAlignedRect());
    }
}

} // namespace

// Joins label and badge label for the accessible name: "Inbox" with the badge label "3 unread"
// becomes "Inbox, 3 unread".
QString pbxChoiceName(const PbxChoiceItem &item)
{
    return item.badgeLabel.isEmpty() ? item.label
                                     : item.label + QStringLiteral(", ") + item.badgeLabel;
}

QString toString(PbxBadgeTone tone)
{
    // Indexed by the enumerator's value, so the order here must follow the declaration of
    // PbxBadgeTone.
    static const char *const names[] = {"primary", "quiet", "danger"};
    return QStringLiteral("PbxBadgeTone.") + QLatin1String(names[int(tone)]);
}

PbxCountBadge::PbxCountBadge(int count, bool quiet, std::optional<PbxBadgeTone> tone,
                             QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_quiet(quiet)
    , m_tone(tone)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    // sizeHint() measures m_count, so this relies on the member being initialised already.
    setFixedSize(sizeHint());
}

QString PbxCountBadge::textFor(int count)
{
    // Keeps the badge narrow for large counts: 99 stays "99", while 100 and above become "99+".
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

namespace {

PbxTextStyle badgeStyle(const PbxTheme &theme)
{
    return theme.text.labelSmall.withWeight(600);
}

} // namespace

QSizeF PbxCountBadge::sizeFor(int count)
{
    // A static function has no widget to take a theme from, so the text is measured with the light
    // theme and the size is the same under every theme.
    const qreal text = pbxTextWidth(textFor(count), badgeStyle(PbxTheme::light()));
    // The minimum of 20 equals the height, which makes short counts a circle. Text 7 wide gives 19
    // and is raised to 20; text 15.4 wide gives 27.
    return QSizeF(std::max<qreal>(20, std::round(text + 12)), 20);
}

PbxBadgeTone PbxCountBadge::effectiveTone() const
{
    // An explicit tone wins; the quiet flag matters only when no tone was given.
    return m_tone.value_or(m_quiet ? PbxBadgeTone::quiet : PbxBadgeTone::primary);
}

QSize PbxCountBadge::sizeHint() const
{
    return sizeFor(m_count).toSize();
}

// Static so that other controls can draw a badge with their own painter and need no child widget.
void PbxCountBadge::paint(QPainter &painter, const QRectF &rect, int count, PbxBadgeTone tone,
                          const PbxTheme &theme)
{
    const PbxColors &c = theme.colors;
    QColor fill, text;
    switch (tone) {
    case PbxBadgeTone::primary:
        fill = c.primary;
        text = c.onPrimary;
        break;
    case PbxBadgeTone::quiet:
        fill = c.muted;
        text = c.textMuted;
        break;
    case PbxBadgeTone::danger:
        fill = c.dangerSoft;
        text = c.danger;
        break;
    }
    // Callers go on painting with the same painter, so pen, brush and hints are restored at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(rect, 10, 10);
    painter.fillPath(pill, fill);
    if (tone == PbxBadgeTone::quiet) {
        // The half-pixel inset and the radius of 9.5 keep the 1-wide outline within the pill.
        painter.setPen(QPen(c.hairline, 1));
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
    paintPbxLine(painter, rect, textFor(count), badgeStyle(theme).withColor(text),
                 Qt::AlignHCenter);
    painter.restore();
}

void PbxCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_count, effectiveTone(), pbxThemeOf(this));
}

PbxSegmented::PbxSegmented(QList<PbxChoiceItem> items, int selected,
                           std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selected(selected)
    , m_onChanged(std::move(onChanged))
{
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    // The width is not yet the one a layout will assign; resizeEvent() syncs again and corrects
    // the node geometry.
    syncAccessibility();
}

void PbxSegmented::setSelected(int index)
{
    m_selected = index;
    syncAccessibility();
    update();
}

// The scale changes the natural widths and through them the slots, so the accessible nodes need
// new rectangles as well as a repaint.
void PbxSegmented::setTextScale(qreal scale)
{
    m_textScale = scale;
    update();
    syncAccessibility();
}

qreal PbxSegmented::naturalWidth(int index) const
{
    PbxTextStyle style = pbxThemeOf(this).text.labelLarge;
    style.size *= m_textScale;
    style.letterSpacing *= m_textScale;
    // The 15 is what segmentBoxes() and paintEvent() take off the slot: 1.5 and 6 on each side. A
    // label 60.2 wide with a badge needs 61 + 15 + 12 = 88.
    qreal w = std::ceil(pbxTextWidth(m_items[index].label, style)) + 15;
    if (m_items[index].badgeCount > 0)
        w += 12;
    return w;
}

// Equal needs every natural width to fit an equal share; otherwise the sum decides. At width 203
// two segments share 200: widths 70 and 110 sum to 180 and give proportional, 110 and 120 sum to
// 230 and give compact.
PbxSegmented::Mode PbxSegmented::mode() const
{
    const qsizetype n = m_items.size();
    // Returns before the division by n below.
    if (n == 0)
        return Mode::equal;
    const qreal available = width() - 3;
    qreal sum = 0;
    bool allFit = true;
    for (int i = 0; i < n; ++i) {
        const qreal w = naturalWidth(i);
        sum += w;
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
        // Spreads the whole width by weight, leaving no rest at the end. Weights 70 and 110 over
        // 200 give 77.8 and 122.2; equal mode gives every segment the weight 1.
        const qreal w = total > 0 ? available * weights[i] / total : 0;
        slots.append(QRectF(x, 0, w, 44));
        x += w;
    }
    return slots;
}

QList<QRectF> PbxSegmented::segmentBoxes() const
{
    QList<QRectF> boxes;
    // Neighbouring slots touch, so the inset leaves a gap of 3 between the boxes. Clicks are
    // tested against the slots, which means that gap still responds.
    for (const QRectF &slot : segmentSlots())
        boxes.append(slot.adjusted(1.5, 3, -1.5, -3));
    return boxes;
}

QSize PbxSegmented::sizeHint() const
{
    // Starts with the 1.5 kept free at each end of the track, the same 3 that mode() subtracts.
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
        const bool selected = i == m_selected;
        if (selected) {
            // Painted before the segment's own fill, which then covers the part of the shadow
            // beneath it.
            paintPbxShadows(painter, box, 9, theme.shadows.low);
            QPainterPath shape;
            shape.addRoundedRect(box, 9, 9);
            painter.fillPath(shape, theme.isDark() ? c.raised : c.surface);
        }
        PbxTextStyle style = theme.text.labelLarge.withColor(selected ? c.text : c.textMuted);
        style.size *= m_textScale;
        style.letterSpacing *= m_textScale;
        const QRectF content = box.adjusted(6, 0, -6, 0);
        const bool badge = m_items[i].badgeCount > 0;
        const qreal badgeSpace = badge ? 12 : 0;
        const qreal natural = pbxTextWidth(m_items[i].label, style);
        const qreal room = std::max<qreal>(0, content.width() - badgeSpace);
        // Limits the label to the room left beside the dot, so the dot stays inside the segment
        // even when the label is too long.
        const qreal textWidth = std::min(natural, room);
        qreal x = content.left() + (content.width() - textWidth - badgeSpace) / 2;
        PbxTextBlock block;
        block.setStyle(style);
        block.setText(m_items[i].label);
        block.setMaxLines(1);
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

void PbxSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<QRectF> slots = segmentSlots();
    for (int i = 0; i < slots.size(); ++i) {
        if (slots[i].contains(event->position())) {
            // Also when the tapped segment is the selected one.
            if (m_onChanged)
                m_onChanged(i);
            return;
        }
    }
}

void PbxSegmented::resizeEvent(QResizeEvent *)
{
    // Slots depend on the width, so the nodes must follow each resize.
    syncAccessibility();
}

void PbxSegmented::syncAccessibility()
{
    QList<QString> names;
    for (const PbxChoiceItem &item : m_items)
        names.append(pbxChoiceName(item));
    syncNodes(this, m_nodes, names, m_selected, segmentSlots());
}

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
    // The 24 is the padding of 12 on each side that paintEvent() removes again to find the text.
    qreal w = 24 + std::ceil(pbxTextWidth(m_items[index].label, pbxThemeOf(this).text.labelLarge));
    if (m_items[index].badgeCount > 0)
        w += 6 + PbxCountBadge::sizeFor(m_items[index].badgeCount).width();
    return w;
}

// Fills lines from the left and starts a new one when the next chip would pass the given width.
// Lines are 44 high and 4 apart, so the second begins at y = 48 and its boxes, 36 high and centred
// in the line, at 52.
QList<QRectF> PbxQuietFilter::chipBoxes(int width) const
{
    QList<QRectF> boxes;
    qreal x = 0;
    qreal y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const qreal w = chipWidth(i);
        // A chip that is first on its line never wraps, even if it is too wide, so this cannot
        // produce empty lines.
        if (x > 0 && x + w > width) {
            x = 0;
            y += 44 + 4;
        }
        boxes.append(QRectF(x, y + 4, w, 36));
        x += w + 4;
    }
    return boxes;
}

// The preferred size puts all chips on one line: the chip widths plus 4 between neighbours. Two
// chips of 90 and 80 give 174 by 44.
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
    // An empty filter takes no height, and the check also keeps last() from being called on an
    // empty list.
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
        // Extends each box to the full 44-high line. The first match ends the search, and a chip
        // that is already selected is reported too.
        if (boxes[i].adjusted(0, -4, 0, 4).contains(event->position())) {
            if (m_onChanged)
                m_onChanged(i);
            return;
        }
    }
}

void PbxQuietFilter::resizeEvent(QResizeEvent *)
{
    // A new width can move chips to other lines, so the node rectangles are recomputed.
    syncAccessibility();
}

void PbxQuietFilter::syncAccessibility()
{
    QList<QString> names;
    for (const PbxChoiceItem &item : m_items)
        names.append(pbxChoiceName(item));
    syncNodes(this, m_nodes, names, m_selected, chipBoxes(width()));
}

PbxLabeled::PbxLabeled(const QString &label, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *caption = new PbxText(label);
    caption->setStyleFn([](const PbxTheme &t) { return t.text.labelLarge; });
    // Left alignment keeps the caption at its own width, while the child below, added without
    // alignment, may fill the column.
    column->addWidget(caption, 0, Qt::AlignLeft);
    column->addSpacing(6);
    // Adding the child to the layout makes this widget its parent, so it is destroyed together
    // with it.
    column->addWidget(child);
}

PbxSheetGrabber::PbxSheetGrabber(QWidget *parent)
    : QWidget(parent)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    setFixedSize(sizeHint());
}

QSize PbxSheetGrabber::sizeHint() const
{
    // On desktop the grabber takes no space at all, and paintEvent() returns early on the zero
    // width.
    return PlatformCapabilities::current().isDesktop() ? QSize(0, 0) : QSize(36, 4);
}

void PbxSheetGrabber::paintEvent(QPaintEvent *)
{
    if (width() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = pbxColorsOf(this).outline;
    // Scales the alpha the colour already has instead of replacing it: 0.5 becomes 0.3.
    c.setAlphaF(c.alphaF() * 0.6);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, 36, 4), 2, 2);
    painter.fillPath(bar, c);
}

PbxSelectionMark::PbxSelectionMark(bool selected, bool multiple, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_multiple(multiple)
{
    // sizeHint() depends on m_multiple, so the size can be fixed only after the members are set.
    setFixedSize(sizeHint());
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxSelectionMark::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize PbxSelectionMark::sizeHint() const
{
    return m_multiple ? QSize(24, 24) : QSize(22, 22);
}

void PbxSelectionMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const QRectF box = QRectF(rect());
    // Multiple choice draws a filled disc with a check when selected and an empty ring otherwise;
    // single choice, further down, draws a ring with a dot.
    if (m_multiple) {
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.primary);
            painter.drawEllipse(box);
            paintPbxIcon(painter, box, lucide::check, 16, c.onPrimary);
        } else {
            painter.setPen(QPen(c.outline, 2));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 2-wide pen, so the ring is not cut off at the widget's edge.
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        }
        return;
    }
    painter.setPen(QPen(m_selected ? c.primary : c.outline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.primary);
        // In the 22-wide mark the centre is 11, so the dot runs from 5 to 17 and leaves 3 clear
        // inside the ring.
        painter.drawEllipse(QRectF(box.center().x() - 6, box.center().y() - 6, 12, 12));
    }
}

PbxTabBar::PbxTabBar(QList<PbxTabItem> items, int selected, std::function<void(int)> onSelected,
                     QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selected(selected)
    , m_onSelected(std::move(onSelected))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(55);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    syncAccessibility();
}

void PbxTabBar::setSelected(int index)
{
    m_selected = index;
    syncAccessibility();
    update();
}

// The inset only adds height below the tabs. itemRect() stays 55 high, so the tabs keep their
// place and clicks in the added strip hit none of them.
void PbxTabBar::setBottomInset(int inset)
{
    m_bottomInset = inset;
    setFixedHeight(55 + inset);
}

void PbxTabBar::setTextScale(qreal scale)
{
    m_textScale = scale;
    update();
}

qreal PbxTabBar::effectiveTextScale() const
{
    // The tab row has a fixed height, so label growth is capped: a scale of 1.5 acts as 1.1, while
    // smaller scales pass unchanged.
    return std::min<qreal>(m_textScale, 1.1);
}

QSize PbxTabBar::sizeHint() const
{
    return QSize(360, 55 + m_bottomInset);
}

QRectF PbxTabBar::itemRect(int index) const
{
    // Keeps 4 free at both ends and divides the rest evenly. At width 360 four tabs are 88 wide
    // and the second starts at 92; the empty case avoids dividing by zero.
    const qreal w = m_items.isEmpty() ? 0 : (width() - 8.0) / m_items.size();
    return QRectF(4 + index * w, 0, w, 55);
}

QRectF PbxTabBar::iconRect(int index) const
{
    const QRectF item = itemRect(index);
    const qreal label = 16 * effectiveTextScale();
    // Centres the icon, a gap of 3 and the label line as one block. At scale 1 that is 24 + 3 + 16
    // = 43, which puts the icon at 6; at 1.1 it is 44.6 and the icon moves up to 5.2.
    const qreal top = item.top() + (item.height() - (24 + 3 + label)) / 2;
    return QRectF(item.center().x() - 12, top, 24, 24);
}

QRectF PbxTabBar::badgeRect(int index) const
{
    const QRectF icon = iconRect(index);
    const QSizeF s = PbxCountBadge::sizeFor(m_items[index].badgeCount);
    // The badge begins at the icon's horizontal centre and hangs over its upper right part.
    return QRectF(QPointF(icon.left() + 12, icon.top() - 8), s);
}

QRectF PbxTabBar::indicatorRect(int index) const
{
    const QRectF item = itemRect(index);
    // About half the tab, centred: a tab 88 wide gets a bar of 45.76.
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
    // Painted before the tabs, so the selected tab's indicator covers the border line at the top.
    painter.fillRect(QRectF(0, 0, width(), 1), c.border);
    const qreal scale = effectiveTextScale();
    for (int i = 0; i < m_items.size(); ++i) {
        const bool selected = i == m_selected;
        const QColor color = selected ? c.primary : c.textMuted;
        const QRectF icon = iconRect(i);
        paintPbxIcon(painter, icon, m_items[i].icon, 24, color);
        PbxTextStyle style =
            theme.text.labelSmall.withColor(color).withWeight(selected ? 600 : 500);
        style.size *= scale;
        const QRectF item = itemRect(i);
        paintPbxLine(painter,
                     QRectF(item.left() + 2, icon.bottom() + 3, item.width() - 4, 16 * scale),
                     m_items[i].label, style, Qt::AlignHCenter);
        if (selected) {
            // The bar has square top corners and bottom corners of radius 2. Qt measures angles
            // counter-clockwise, so the sweeps of -90 run clockwise: from the right side to the
            // bottom, then from the bottom to the left side.
            QPainterPath bar;
            const QRectF r = indicatorRect(i);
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
            // A rim in the surface colour, 2 wide, separates the badge from the icon. It must come
            // after the icon and before the badge; its radius is the badge's 10 plus 2.
            ring.addRoundedRect(badge.adjusted(-2, -2, 2, 2), 12, 12);
            painter.fillPath(ring, c.surface);
            PbxCountBadge::paint(painter, badge, m_items[i].badgeCount, PbxBadgeTone::primary,
                                 theme);
        }
    }
}

void PbxTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_items.size(); ++i) {
        // QRectF::contains() includes the edges, so a point on the border of two tabs goes to the
        // first one.
        if (itemRect(i).contains(event->position())) {
            if (m_onSelected)
                m_onSelected(i);
            return;
        }
    }
}

void PbxTabBar::resizeEvent(QResizeEvent *)
{
    syncAccessibility();
}

void PbxTabBar::syncAccessibility()
{
    QList<QString> names;
    QList<QRectF> rects;
    for (int i = 0; i < m_items.size(); ++i) {
        // Builds the same form of name as pbxChoiceName(), here for tab items.
        names.append(m_items[i].badgeLabel.isEmpty()
                         ? m_items[i].label
                         : m_items[i].label + QStringLiteral(", ") + m_items[i].badgeLabel);
        rects.append(itemRect(i));
    }
    // Names and rectangles come from the same loop, so both lists have one entry per tab and match
    // by position.
    syncNodes(this, m_nodes, names, m_selected, rects);
}

} // namespace halvestra
