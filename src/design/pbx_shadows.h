#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;
class QRectF;

namespace halvestra {

struct PbxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
    bool operator==(const PbxShadow &) const = default;
};

// Three elevations, from light to strong.
struct PbxShadows
{
    QList<PbxShadow> low;
    QList<PbxShadow> raised;
    QList<PbxShadow> overlay;

    static const PbxShadows &light();
    static const PbxShadows &dark();

    // Shadow by shadow; surplus shadows of the longer list fade in or out.
    PbxShadows lerp(const PbxShadows *other, double t) const;

    bool operator==(const PbxShadows &) const = default;
};

QList<PbxShadow> lerpShadowList(const QList<PbxShadow> &a, const QList<PbxShadow> &b, double t);

// Paints the shadows of a rounded rectangle beneath it (call before filling the shape).
void paintPbxShadows(QPainter &painter, const QRectF &rect, qreal radius,
                     const QList<PbxShadow> &shadows);

} // namespace halvestra
