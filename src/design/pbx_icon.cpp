/*
 * Draws glyphs as text in the icon font. The free function can be used by any painting code, and
 * the view calls it with its own glyph, size and current colour.
 */
#include "design/pbx_icon.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace halvestra {

void paintPbxIcon(QPainter &painter, const QRectF &rect, char32_t glyph, qreal size,
                  const QColor &color)
{
    QFont font(pbxIconFamily());
    // Rounded to whole pixels and kept at 1 or more, as QFont rejects a pixel size of 0: 0.3 would
    // round to 0 and becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setHintingPreference(QFont::PreferNoHinting);
    // Saving and restoring leaves the caller's font, pen and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    // The square is centred on the rect whatever its size: a glyph of 28 in a rect of 64 x 64 at
    // the origin starts at 18, 18.
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    painter.restore();
}

PbxIcon::PbxIcon(char32_t glyph, int size, ColorFn color, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxIcon::setGlyph(char32_t glyph)
{
    m_glyph = glyph;
    update();
}

void PbxIcon::setColorFn(ColorFn color)
{
    m_color = std::move(color);
    update();
}

QColor PbxIcon::color() const
{
    const PbxTheme &theme = pbxThemeOf(this);
    // An empty colour function is allowed and gives the theme's text colour.
    return m_color ? m_color(theme) : theme.colors.text;
}

void PbxIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPbxIcon(painter, QRectF(rect()), m_glyph, m_size, color());
}

} // namespace halvestra
