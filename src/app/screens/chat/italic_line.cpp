/*
 * Paints and measures a single slanted line. Both functions take their font from the same helper,
 * so a measured width holds for the painted text.
 */
#include "app/screens/chat/italic_line.h"

#include "design/pbx_text_style.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace halvestra {

namespace {

QFont italicFont(const PbxTextStyle &style)
{
    QFont font = style.font();
    font.setItalic(true);
    return font;
}

} // namespace

void paintItalicLine(QPainter &painter, const QRectF &rect, const QString &text,
                     const PbxTextStyle &style)
{
    const QFont font = italicFont(style);
    const QFontMetricsF metrics(font);
    // Centres ascent plus descent: with top 0, height 20, ascent 11 and descent 3 the baseline is
    // 14, leaving 3 above and below.
    const qreal baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(style.color);
    // Drawing at a point does not limit the width, so the text is shortened first.
    painter.drawText(QPointF(rect.left(), baseline),
                     metrics.elidedText(text, Qt::ElideRight, rect.width(), Qt::TextSingleLine));
    painter.restore();
}

qreal italicLineWidth(const QString &text, const PbxTextStyle &style)
{
    // The slant leans the last glyph out a little beyond its advance.
    return QFontMetricsF(italicFont(style)).horizontalAdvance(text) + 2;
}

} // namespace halvestra
