/*
 * Paints a round avatar with initials, or a phone icon when there are none, and an optional
 * presence mark. Name and presence are set only by the constructor, so showing another state takes
 * a new widget.
 */
#include "app/desktop_shell/desktop_rail_avatar.h"

#include "design/pbx_avatar.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

namespace {

// The mark is 12 px wide and reaches 3 px past the circle's bounding square.
constexpr int markSide = 12;
constexpr int markOutside = 3;

} // namespace

DesktopRailAvatar::DesktopRailAvatar(const QString &name, std::optional<PresenceShape> presence,
                                     QWidget *parent)
    : QWidget(parent)
    , m_initials(PbxAvatar::initialsOf(name))
    , m_presence(presence)
{
    // 40 for the circle, 3 for the overhang and 2 for the ring make 45 px.
    setFixedSize(side + markOutside + 2, side + markOutside + 2);
    // Lets clicks pass through to the button that holds the avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopRailAvatar::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.brandHighlight);
    painter.drawEllipse(circle);
    if (m_initials.isEmpty()) {
        paintPbxIcon(painter, circle, lucide::phone, 18, c.onBrand);
    } else {
        painter.setFont(theme.text.titleMedium.resized(PbxAvatar::initialFontSize(side), 20)
                            .withWeight(600)
                            .font());
        painter.setPen(c.onBrand);
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    }
    if (!m_presence)
        return;
    // Ringed 2 px in the rail's colour, so the mark stands clear of the circle.
    const QRectF mark(side + markOutside - markSide, side + markOutside - markSide, markSide,
                      markSide);
    // The mark starts at 40 + 3 - 12 = 31 and ends at 43; with its ring it ends at 45, exactly the
    // widget's edge.
    painter.setBrush(c.brand);
    painter.drawEllipse(mark.adjusted(-2, -2, 2, 2));
    paintPresenceMark(painter, mark, *m_presence, c.brand, c);
}

} // namespace halvestra
