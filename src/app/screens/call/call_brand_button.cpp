/*
 * Paints a brand button by hand: the shape first, then the optional glyph and the label as one
 * centred group. The filled flag picks between a filled shape with brand-coloured content and a
 * bordered one with light content; holding the button down changes only the fill.
 */
#include "app/screens/call/call_brand_button.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

constexpr int kHeight = 52;
constexpr int kGlyph = 20;
constexpr int kGlyphGap = 8;

} // namespace

CallBrandButton::CallBrandButton(bool filled, char32_t glyph, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_filled(filled)
    , m_glyph(glyph)
{
    setUpPbxPaintedButton(this, label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

QSize CallBrandButton::sizeHint() const
{
    return QSize(280, kHeight);
}

void CallBrandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainterPath shape;
    // Inset by half a pixel so the 1-pixel border, centred on the path, stays inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor content = c.onBrand;
    if (m_filled) {
        painter.fillPath(shape, isDown() ? c.onBrandMuted : c.onBrand);
        content = c.brand;
    } else {
        if (isDown())
            painter.fillPath(shape, c.brandFill);
        painter.setPen(QPen(c.brandBorder, 1));
        painter.drawPath(shape);
    }
    const PbxTextStyle style = theme.buttonLabel().withColor(content);
    const qreal textWidth = std::min<qreal>(pbxTextWidth(text(), style), width() - 32);
    const qreal glyphWidth = m_glyph ? kGlyph + kGlyphGap : 0;
    // In a 280 wide button with a 120 wide text and a glyph, x is (280 - 120 - 28) / 2 = 66 and
    // the text starts at 94. Glyph 0 means no icon and no gap.
    qreal x = (width() - textWidth - glyphWidth) / 2;
    if (m_glyph) {
        paintPbxIcon(painter, QRectF(x, (height() - kGlyph) / 2.0, kGlyph, kGlyph), m_glyph, kGlyph,
                     content);
        x += glyphWidth;
    }
    paintPbxLine(painter, QRectF(x, 0, textWidth, height()), text(), style);
}

} // namespace halvestra
