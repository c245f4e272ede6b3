/*
 * Sizes, paints and handles input for the themed buttons. A paint runs from states(), which reads
 * the live widget state, through resolvePbxButtonLook() for colours and border, to look(), which
 * may replace the foreground, and then to the drawing in paintEvent(). Nothing of the look is
 * cached, so a change of colour needs just update(), while setters that affect the size call
 * updateGeometry() to make the layout ask again. padding() and labelStyleOf() serve both
 * sizeHint() and paintEvent(), which keeps measured and painted text in step.
 */
#include "design/pbx_button.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvestra {

void setPbxDangerLabel(PbxButton *button)
{
    button->setForegroundFn([](const PbxTheme &t) { return t.colors.danger; });
}

// The destructive flag matters to the filled kind alone, and its danger fill stays the same on
// hover and press. In the chained choices disabled is tested before pressed and pressed before
// hovered, so a disabled filled button is muted whatever else holds.
PbxButtonLook resolvePbxButtonLook(PbxButtonKind kind, const PbxColors &c, const PbxButtonStates &s,
                                   bool destructive)
{
    PbxButtonLook look;
    look.background = Qt::transparent;
    switch (kind) {
    case PbxButtonKind::filled:
        if (destructive) {
            look.background = s.disabled ? c.muted : c.dangerFill;
            look.foreground = s.disabled ? c.textMuted : c.onDanger;
        } else {
            look.background = s.disabled  ? c.muted
                              : s.pressed ? c.primaryPressed
                              : s.hovered ? c.primaryHover
                                          : c.primary;
            look.foreground = s.disabled ? c.textMuted : c.onPrimary;
        }
        break;
    case PbxButtonKind::outlined:
        look.background = (s.disabled || s.pressed) ? c.muted : c.surface;
        look.foreground = s.disabled ? c.textMuted : c.text;
        look.borderWidth = 1;
        look.border = c.outline;
        break;
    case PbxButtonKind::text:
        if (s.pressed)
            look.background = c.primarySoft;
        look.foreground = s.disabled  ? c.textMuted
                          : s.pressed ? c.primaryPressed
                          : s.hovered ? c.primaryHover
                                      : c.primary;
        break;
    case PbxButtonKind::icon:
        if (s.pressed)
            look.background = c.muted;
        look.foreground = s.disabled ? c.outline : c.textMuted;
        break;
    }
    // Focus is applied last so that its 2-px ring replaces the 1-px border of the outlined kind
    // instead of losing to it.
    if (s.focused) {
        look.borderWidth = 2;
        look.border = c.focus;
    }
    return look;
}

PbxButton::PbxButton(PbxButtonKind kind, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

PbxButton *PbxButton::iconButton(char32_t glyph, const QString &accessibleName, QWidget *parent)
{
    auto *button = new PbxButton(PbxButtonKind::icon, QString(), parent);
    button->setGlyph(glyph);
    // The constructor has just set an empty accessible name from the empty label, so the real one
    // must be set after it.
    button->setAccessibleName(accessibleName);
    button->setFixedSize(44, 44);
    return button;
}

void PbxButton::setDestructive(bool on)
{
    m_destructive = on;
    update();
}

void PbxButton::setSmall(bool on)
{
    m_small = on;
    updateGeometry();
    update();
}

void PbxButton::setGlyph(char32_t glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

void PbxButton::setForegroundFn(std::function<QColor(const PbxTheme &)> color)
{
    m_foregroundFn = std::move(color);
    update();
}

// A negative height brings back the default from minimum(); 0 already counts as an override.
void PbxButton::setMinimumHeightOverride(int height)
{
    m_minHeightOverride = height;
    updateGeometry();
}

void PbxButton::setHorizontalPadding(int padding)
{
    m_paddingOverride = padding;
    updateGeometry();
}

void PbxButton::setLabelStyleSize(qreal size, qreal lineHeight)
{
    m_labelSize = size;
    m_labelLineHeight = lineHeight;
    updateGeometry();
}

PbxButtonStates PbxButton::states() const
{
    // The values are positional and must stay in the field order of PbxButtonStates. Hover is
    // queried here and not stored, which is why the enter and leave handlers need only repaint.
    return PbxButtonStates{!isEnabled(), isDown(), underMouse() && isEnabled(), focusRingVisible()};
}

PbxButtonLook PbxButton::look() const
{
    PbxButtonLook l = resolvePbxButtonLook(m_kind, pbxColorsOf(this), states(), m_destructive);
    // A disabled button skips the function and keeps the muted foreground of its kind.
    if (m_foregroundFn && isEnabled())
        l.foreground = m_foregroundFn(pbxThemeOf(this));
    return l;
}

int PbxButton::padding() const
{
    if (m_paddingOverride >= 0)
        return m_paddingOverride;
    if (m_small)
        return 16;
    switch (m_kind) {
    case PbxButtonKind::filled:
    case PbxButtonKind::outlined:
        return 20;
    case PbxButtonKind::text:
        return 12;
    case PbxButtonKind::icon:
        return 0;
    }
    return 0;
}

QSize PbxButton::minimum() const
{
    QSize size;
    if (m_small)
        size = QSize(40, 40);
    else if (m_kind == PbxButtonKind::filled || m_kind == PbxButtonKind::outlined)
        size = QSize(64, 48);
    else
        size = QSize(44, 44);
    if (m_minHeightOverride >= 0)
        size.setHeight(m_minHeightOverride);
    return size;
}

namespace {

PbxTextStyle labelStyleOf(const PbxTheme &theme, bool small, qreal size, qreal lineHeight)
{
    // A size of 0 or less keeps the theme's own style, and the line height is then ignored too.
    PbxTextStyle style = small ? theme.text.labelLarge : theme.buttonLabel();
    if (size > 0)
        style = style.resized(size, lineHeight);
    return style;
}

} // namespace

QSize PbxButton::sizeHint() const
{
    const QSize min = minimum();
    if (m_kind == PbxButtonKind::icon)
        return min;
    const PbxTextStyle style =
        labelStyleOf(pbxThemeOf(this), m_small, m_labelSize, m_labelLineHeight);
    qreal width = pbxTextWidth(text(), style) + 2 * padding();
    if (m_glyph)
        width += 20 + 8;
    // Rounding up keeps a fractional text width from being cut. A filled button with a glyph and
    // text 50.3 wide needs 50.3 + 40 + 28 = 118.3 and asks for 119; with text 10 wide and no glyph
    // it needs 50 and gets the minimum of 64.
    return QSize(std::max(min.width(), int(std::ceil(width))), min.height());
}

QSize PbxButton::minimumSizeHint() const
{
    return minimum();
}

void PbxButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxButtonLook l = look();
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, l.background);
    if (l.borderWidth > 0) {
        // A pen is centred on its path, so the path moves in by half the width to keep the whole
        // stroke inside the widget. The 2-px ring gives an inset of 1 and a radius of 11, and its
        // outer edge follows the fill's radius of 12.
        const qreal half = l.borderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), 12 - half, 12 - half);
        painter.setPen(QPen(l.border, l.borderWidth));
        painter.drawPath(edge);
    }
    if (m_kind == PbxButtonKind::icon) {
        paintPbxIcon(painter, box, m_glyph, 24, l.foreground);
        return;
    }
    const PbxTextStyle style =
        labelStyleOf(pbxThemeOf(this), m_small, m_labelSize, m_labelLineHeight)
            .withColor(l.foreground);
    const qreal textWidth = std::min(pbxTextWidth(text(), style), box.width() - 2 * padding());
    const qreal iconWidth = m_glyph ? 20 + 8 : 0;
    // Glyph, gap and text are centred as one group. In a box 120 wide with text 52 wide, x is (120
    // - 52 - 28) / 2 = 20, the glyph covers 20 to 40 and the text starts at 48.
    qreal x = box.left() + (box.width() - textWidth - iconWidth) / 2;
    if (m_glyph) {
        paintPbxIcon(painter, QRectF(x, box.center().y() - 10, 20, 20), m_glyph, 20, l.foreground);
        x += iconWidth;
    }
    paintPbxLine(painter, QRectF(x, box.top(), textWidth + 1, box.height()), text(), style);
}

void PbxButton::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is excluded so that holding Enter does not click again from here; repeats and
    // other keys go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PbxButton::focusInEvent(QFocusEvent *event)
{
    // The reason is known only during this event, so it is kept for focusRingVisible() to use at
    // later paints.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
    update();
}

void PbxButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void PbxButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void PbxButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace halvestra
