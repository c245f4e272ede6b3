#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace halvestra {

struct PbxTextStyle;

// One line of a text style slanted (the marks of a message), cut with an ellipsis and centred
// vertically in rect. The faces have no italics of their own: the toolkit slants the glyphs.
void paintItalicLine(QPainter &painter, const QRectF &rect, const QString &text,
                     const PbxTextStyle &style);
qreal italicLineWidth(const QString &text, const PbxTextStyle &style);

} // namespace halvestra
