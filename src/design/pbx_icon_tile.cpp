/*
 * Paints a rounded square with a glyph centred on it. The tone picks the fill and glyph colours as
 * a pair, while corner radius and glyph size follow from the tile size in steps.
 */
#include "design/pbx_icon_tile.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace halvestra {

std::pair<QColor, QColor> tileColors(PbxTileTone tone, const PbxColors &c)
{
    switch (tone) {
    case PbxTileTone::muted:
        return {c.muted, c.textMuted};
    case PbxTileTone::primary:
        return {c.primarySoft, c.onPrimarySoft};
    case PbxTileTone::warning:
        return {c.warningSoft, c.warning};
    case PbxTileTone::destructive:
        return {c.dangerSoft, c.danger};
    }
    // Reached only by a value outside the listed tones, which then looks like muted.
    return {c.muted, c.textMuted};
}

PbxIconTile::PbxIconTile(char32_t glyph, int size, PbxTileTone tone, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_tone(tone)
{
    setFixedSize(size, size);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

qreal PbxIconTile::radiusFor(int size)
{
    // The limits belong to the larger step: 56 gives 16, 44 to 55 give 12, and 43 gives 10.
    return size >= 56 ? 16 : size >= 44 ? 12 : 10;
}

int PbxIconTile::iconSizeFor(int size)
{
    // There is one step here, at 56, so a tile of 44 has the larger radius of 12 but still a glyph
    // of 20.
    return size >= 56 ? 28 : 20;
}

void PbxIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [fill, icon] = tileColors(m_tone, pbxColorsOf(this));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radiusFor(m_size), radiusFor(m_size));
    painter.fillPath(shape, fill);
    // Drawn after the fill, which would otherwise cover the glyph.
    paintPbxIcon(painter, QRectF(rect()), m_glyph, iconSizeFor(m_size), icon);
}

} // namespace halvestra
