/*
 * Paints a fixed square tile by filling an antialiased rounded rectangle, then drawing either the
 * centred text or, when there is none, the fallback icon in the muted colour.
 */
#include "design/pbx_text_tile.h"

#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

PbxTextTile::PbxTextTile(const QString &text, int side, qreal radius, char32_t fallback,
                         QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_radius(radius)
    , m_fallback(fallback)
{
    setFixedSize(side, side);
}

void PbxTextTile::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, theme.colors.primarySoft);
    if (m_text.isEmpty()) {
        // The icon size is 0.4 of the tile's width, so a 40 px tile asks for 16.
        paintPbxIcon(painter, QRectF(rect()), m_fallback, width() * 0.4, theme.colors.textMuted);
        return;
    }
    // The text's size follows the tile's.
    const qreal size = width() >= 64 ? 22 : 16;
    // A 64 px tile passes 22 and 28.6 here, a 63 px one 16 and 20.8. The 4 px insets keep the text
    // off the side edges.
    paintPbxLine(painter, QRectF(rect()).adjusted(4, 0, -4, 0), m_text,
                 theme.text.titleLarge.resized(size, size * 1.3)
                     .withWeight(600)
                     .withColor(theme.colors.onPrimarySoft),
                 Qt::AlignCenter);
}

} // namespace halvestra
