/*
 * Paints one sub-navigation row by hand and sets what assistive technology reads for it. Icon,
 * selection and badge are fixed in the constructor, so showing another state takes a new item.
 * Painting works from the right edge inwards: the badge takes its space first and the label gets
 * what is left.
 */
#include "app/desktop_shell/desktop_sub_nav_item.h"

#include "design/desktop_chrome.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int kHeight = 40;

} // namespace

DesktopSubNavItem::DesktopSubNavItem(char32_t icon, const QString &label, bool selected,
                                     Badge badge, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_selected(selected)
    , m_badge(std::move(badge))
{
    // The row shows the label alone; only assistive technology hears the badge with it.
    setUpPbxPaintedButton(this, label);
    // A count without a badge label keeps the plain name. "Missed" with the badge label "3 new" is
    // read as "Missed, 3 new", while text() stays "Missed" for painting.
    if (m_badge.count > 0 && !m_badge.label.isEmpty())
        setAccessibleName(label + QStringLiteral(", ") + m_badge.label);
    setPbxAccessibleSelected(this, selected);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize DesktopSubNavItem::sizeHint() const
{
    return QSize(200, kHeight);
}

void DesktopSubNavItem::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_selected) {
        QPainterPath shape;
        const qreal radius = desktopControlRadius(this);
        shape.addRoundedRect(box, radius, radius);
        painter.fillPath(shape, c.primarySoft);
    }
    const QColor ink = m_selected ? c.onPrimarySoft : c.text;
    paintPbxIcon(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), m_icon, 18, ink);
    // Marks where the label must end. In a row 200 wide it starts at 188; a badge 20 wide then
    // sits at 168 and moves it to 160, leaving the label 40 to 160.
    qreal right = width() - 12;
    if (m_badge.count >= 1) {
        const QSizeF badge = PbxCountBadge::sizeFor(m_badge.count);
        const QRectF at(right - badge.width(), (height() - badge.height()) / 2, badge.width(),
                        badge.height());
        PbxCountBadge::paint(painter, at, m_badge.count, m_badge.tone, theme);
        right = at.left() - 8;
    }
    const qreal left = 12 + 18 + 10;
    paintPbxLine(painter, QRectF(left, 0, right - left, height()), text(),
                 theme.text.bodyMedium.withWeight(m_selected ? 600 : 500).withColor(ink));
}

} // namespace halvestra
