/*
 * Paints a list row's texts itself and places its leading and trailing views as child widgets.
 * place() positions the children and titleRect() works out the space left for the title; both add
 * up the same padding and gaps, so a changed gap must be changed in both. Setters call
 * updateGeometry() when the height may change, place() when children move and update() when the
 * painting changes. Mouse, key and focus handlers keep the flags from which backgroundColor()
 * picks one fill.
 */
#include "design/pbx_list_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int titleLine = 22;
constexpr int subtitleLine = 20;

PbxTextStyle titleStyle(const PbxTheme &t)
{
    return t.text.titleSmall;
}

PbxTextStyle metaStyle(const PbxTheme &t)
{
    return t.text.bodySmall.resized(13, 18);
}

PbxTextStyle subtitleStyle(const PbxTheme &t)
{
    return t.text.bodyMedium.withColor(t.colors.textMuted);
}

// Distance from the top of a line box to the baseline, with the spare height split evenly above
// and below. A line height of 22 with ascent 12 and descent 4 gives (22 - 16) / 2 + 12 = 15.
qreal baselineIn(const PbxTextStyle &style)
{
    QFontMetricsF m(style.font());
    return (style.lineHeight() - m.ascent() - m.descent()) / 2 + m.ascent();
}

} // namespace

PbxListRow::PbxListRow(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setAttribute(Qt::WA_Hover);
    // With a fixed vertical policy a layout takes the height straight from sizeHint(), so whatever
    // alters that height has to call updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    syncAccessibleName();
}

// The texts are painted, not held in child labels, so assistive tools get them from this name:
// "title, meta, subtitle" with empty parts left out. Call it after changing any of the three.
void PbxListRow::syncAccessibleName()
{
    QString name = m_title;
    if (!m_meta.isEmpty())
        name += QStringLiteral(", ") + m_meta;
    if (!m_subtitle.isEmpty())
        name += QStringLiteral(", ") + m_subtitle;
    setAccessibleName(name);
}

// The row owns its leading view and deletes the previous one at once; null just removes it.
void PbxListRow::setLeading(QWidget *leading)
{
    delete m_leading;
    m_leading = leading;
    if (leading)
        leading->setParent(this);
    updateGeometry();
    place();
}

// Meta sits on the title line and adds no height, so a repaint is enough here.
void PbxListRow::setMeta(const QString &meta)
{
    m_meta = meta;
    syncAccessibleName();
    update();
}

void PbxListRow::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    syncAccessibleName();
    updateGeometry();
    update();
}

void PbxListRow::addTrailing(QWidget *trailing)
{
    trailing->setParent(this);
    m_trailing.append(trailing);
    updateGeometry();
    place();
}

// The callback decides whether the row is interactive: with one it takes focus, shows a hand
// cursor and reports itself as a button; an empty function undoes all three.
void PbxListRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setPbxAccessibleRole(this, m_onTap ? PbxAccessibleRole::button : PbxAccessibleRole::container);
    update();
}

void PbxListRow::setMinHeight(int height)
{
    m_minHeight = height;
    updateGeometry();
}

void PbxListRow::setPadding(QMargins padding)
{
    m_padding = padding;
    updateGeometry();
    place();
}

void PbxListRow::setSelected(bool selected)
{
    m_selected = selected;
    setPbxAccessibleSelected(this, selected);
    update();
}

void PbxListRow::setTopAligned(bool top)
{
    m_top = top;
    place();
    update();
}

// A right padding of 20 becomes 8 once there is a trailing view, while one of 4 stays 4.
QMargins PbxListRow::effectivePadding() const
{
    QMargins p = m_padding;
    if (!m_trailing.isEmpty())
        p.setRight(std::min(p.right(), 8));
    return p;
}

// The first match wins: pressed, keyboard focus, hover, then selection. A row without a callback
// can show only its selection.
QColor PbxListRow::backgroundColor() const
{
    const PbxColors &c = pbxColorsOf(this);
    if (m_onTap) {
        // The tap feedback lies over the row's own tint.
        if (m_pressed)
            return c.muted;
        if (hasFocus() && m_keyboardFocus)
            return c.primarySoft;
        if (m_hovered)
            return c.muted;
    }
    return m_selected ? c.primarySoft : QColor(Qt::transparent);
}

// With a subtitle the text needs 22 + 1 + 20 = 43. The default padding brings that to 63, so the
// default minimum of 68 still decides; a child taller than 48 makes the row grow.
int PbxListRow::contentHeight() const
{
    int h = titleLine;
    if (!m_subtitle.isEmpty())
        h += 1 + subtitleLine;
    if (m_leading)
        h = std::max(h, m_leading->sizeHint().height());
    for (QWidget *w : m_trailing)
        h = std::max(h, w->sizeHint().height());
    return h;
}

QSize PbxListRow::sizeHint() const
{
    const QMargins p = effectivePadding();
    return QSize(320, std::max(m_minHeight, contentHeight() + p.top() + p.bottom()));
}

QSize PbxListRow::minimumSizeHint() const
{
    // A width of zero lets a narrow parent squeeze the row; its height never gives way.
    return QSize(0, sizeHint().height());
}

void PbxListRow::place()
{
    const QMargins p = effectivePadding();
    const QRect inner = rect().marginsRemoved(p);
    auto yFor = [&](int h) { return m_top ? inner.top() : inner.top() + (inner.height() - h) / 2; };
    int x = inner.left();
    if (m_leading) {
        const QSize s = m_leading->sizeHint();
        m_leading->setGeometry(x, yFor(s.height()), s.width(), s.height());
        x += s.width() + 12;
    }
    // QRect::right() is one less than the real edge, hence the + 1. Walking the list backwards
    // from that edge leaves the views in the order they were added, left to right.
    int right = inner.right() + 1;
    for (auto it = m_trailing.rbegin(); it != m_trailing.rend(); ++it) {
        const QSize s = (*it)->sizeHint();
        right -= s.width();
        (*it)->setGeometry(right, yFor(s.height()), s.width(), s.height());
        right -= 12;
    }
}

// In a row 320 wide with default padding and one trailing view 40 wide, the right edge is 312, the
// view starts at 272 and the title ends at 260, giving it 240 from x = 20. The title and subtitle
// are centred as one block unless the row is top aligned.
QRectF PbxListRow::titleRect() const
{
    const QMargins p = effectivePadding();
    const QRect inner = rect().marginsRemoved(p);
    qreal left = inner.left();
    if (m_leading)
        left += m_leading->sizeHint().width() + 12;
    qreal right = inner.right() + 1;
    for (QWidget *w : m_trailing)
        right -= w->sizeHint().width() + 12;
    const int textHeight = titleLine + (m_subtitle.isEmpty() ? 0 : 1 + subtitleLine);
    const qreal top = m_top ? inner.top() : inner.top() + (inner.height() - textHeight) / 2.0;
    return QRectF(left, top, std::max<qreal>(0, right - left), titleLine);
}

void PbxListRow::resizeEvent(QResizeEvent *)
{
    place();
}

void PbxListRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxTheme &theme = pbxThemeOf(this);
    painter.fillRect(rect(), backgroundColor());
    const QRectF title = titleRect();
    qreal titleWidth = title.width();
    if (!m_meta.isEmpty()) {
        const PbxTextStyle meta = metaStyle(theme);
        // Meta gets at most half the line, so a long one can't push the title out. On a line of
        // 240, a meta text of 50 takes 51 and leaves the title 240 - 51 - 8 = 181.
        const qreal metaWidth = std::min(pbxTextWidth(m_meta, meta) + 1, title.width() / 2);
        titleWidth -= metaWidth + 8;
        // Meta shares the title's alphabetic baseline.
        const qreal shift = baselineIn(titleStyle(theme)) - baselineIn(meta);
        PbxTextBlock block;
        block.setStyle(meta);
        block.setText(m_meta);
        block.setMaxLines(1);
        block.paint(painter, QRectF(title.right() - metaWidth, title.top() + shift, metaWidth,
                                    meta.lineHeight()));
    }
    PbxTextBlock block;
    block.setStyle(titleStyle(theme));
    block.setText(m_title);
    block.setMaxLines(1);
    block.paint(painter,
                QRectF(title.left(), title.top(), std::max<qreal>(0, titleWidth), titleLine));
    if (!m_subtitle.isEmpty()) {
        PbxTextBlock sub;
        sub.setStyle(subtitleStyle(theme));
        sub.setText(m_subtitle);
        sub.setMaxLines(1);
        sub.paint(painter, QRectF(title.left(), title.bottom() + 1, title.width(), subtitleLine));
    }
}

void PbxListRow::mousePressEvent(QMouseEvent *event)
{
    if (!m_onTap)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void PbxListRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_onTap)
        return QWidget::mouseReleaseEvent(event);
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // A tap needs both the press and the release on this row, so dragging off cancels it. The
    // callback comes last, after the row's own state is settled.
    if (wasPressed && rect().contains(event->position().toPoint()))
        m_onTap();
}

void PbxListRow::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding a key down taps once.
    if (m_onTap && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space)) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PbxListRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void PbxListRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_pressed = false;
    update();
}

void PbxListRow::focusInEvent(QFocusEvent *event)
{
    // Remembers how focus arrived, so a mouse click doesn't leave the focus tint behind.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    update();
}

void PbxListRow::focusOutEvent(QFocusEvent *)
{
    m_keyboardFocus = false;
    update();
}

} // namespace halvestra
