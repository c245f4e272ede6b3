/*
 * Holds the light and dark shadow sets, blends between sets, and paints a list of shadows around a
 * rounded rectangle. Blending works level by level and then pairs shadows by their position in the
 * list, so the order of a list matters both there and in painting, where later shadows land on top
 * of earlier ones.
 */
#include "design/pbx_shadows.h"

#include "design/pbx_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

PbxShadow shadow(quint32 argb, qreal x, qreal y, qreal blur, qreal spread = 0)
{
    // The top byte is the alpha: 0x0F is 15 of 255, about 6%. The plain QColor constructor for
    // such a value would drop it.
    return PbxShadow{QColor::fromRgba(argb), QPointF(x, y), blur, spread};
}

PbxShadow lerpShadow(const PbxShadow &a, const PbxShadow &b, double t)
{
    return PbxShadow{lerpColor(a.color, b.color, t), a.offset + (b.offset - a.offset) * t,
                     a.blur + (b.blur - a.blur) * t, a.spread + (b.spread - a.spread) * t};
}

PbxShadow transparentOf(const PbxShadow &s)
{
    // Keeping the colour, offset, blur and spread lets an unpaired shadow fade in place, without
    // moving or resizing.
    PbxShadow copy = s;
    copy.color.setAlpha(0);
    return copy;
}

} // namespace

const PbxShadows &PbxShadows::light()
{
    static const PbxShadows shadows{
        {shadow(0x0F071B3D, 0, 1, 2), shadow(0x0F071B3D, 0, 4, 12)},
        {shadow(0x0F071B3D, 0, 2, 6), shadow(0x1F071B3D, 0, 16, 40)},
        {shadow(0x1A071B3D, 0, 4, 12), shadow(0x38071B3D, 0, 32, 72)},
    };
    return shadows;
}

const PbxShadows &PbxShadows::dark()
{
    static const PbxShadows shadows{
        {shadow(0x66000000, 0, 1, 2)},
        {shadow(0x1F7EA9D5, 0, 0, 0, 1), shadow(0x80000000, 0, 16, 40)},
        {shadow(0x1F7EA9D5, 0, 0, 0, 1), shadow(0x99000000, 0, 32, 72)},
    };
    return shadows;
}

QList<PbxShadow> lerpShadowList(const QList<PbxShadow> &a, const QList<PbxShadow> &b, double t)
{
    QList<PbxShadow> result;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i < a.size() && i < b.size())
            result.append(lerpShadow(a[i], b[i], t));
        else if (i < a.size())
            result.append(lerpShadow(a[i], transparentOf(a[i]), t));
        else
            result.append(lerpShadow(transparentOf(b[i]), b[i], t));
    }
    return result;
}

PbxShadows PbxShadows::lerp(const PbxShadows *other, double t) const
{
    // Without a second set the result is a copy of this one, whatever t is.
    if (!other)
        return *this;
    return PbxShadows{lerpShadowList(low, other->low, t), lerpShadowList(raised, other->raised, t),
                      lerpShadowList(overlay, other->overlay, t)};
}

void paintPbxShadows(QPainter &painter, const QRectF &rect, qreal radius,
                     const QList<PbxShadow> &shadows)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // A Gaussian blur approximated by stacked, growing, faint rounded rectangles: cheap enough
    // for every paint and close to the look of a blurred shadow at these small alphas.
    for (const PbxShadow &s : shadows) {
        if (s.color.alpha() == 0)
            continue;
        const QRectF base =
            rect.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
        // A blur of 12 gives 6 layers and a blur of 72 is capped at 12, which bounds the cost of
        // large shadows.
        const int steps = s.blur <= 0 ? 1 : std::clamp(int(std::ceil(s.blur / 2)), 2, 12);
        for (int i = 0; i < steps; ++i) {
            // The layers run from inside the base outline to half the blur outside it: for a blur
            // of 12 they grow by -4, -2, 0, 2, 4 and 6.
            const qreal grow = s.blur <= 0 ? 0 : s.blur * (qreal(i + 1) / steps) - s.blur / 2;
            QColor c = s.color;
            // Each layer gets a share of the alpha, so that where all overlap they add up to
            // roughly the shadow's own strength.
            c.setAlphaF(s.color.alphaF() / steps);
            QPainterPath path;
            const QRectF r = base.adjusted(-grow, -grow, grow, grow);
            const qreal rr = std::max<qreal>(0, radius + grow);
            path.addRoundedRect(r, rr, rr);
            if (s.blur <= 0) {
                // A hard ring (spread only) must not fill under the shape.
                QPainterPath inner;
                // The cut-out is the unshifted shape, so a spread of 1 with no offset leaves a
                // band 1 wide around it.
                inner.addRoundedRect(rect, radius, radius);
                path = path.subtracted(inner);
            }
            painter.fillPath(path, c);
        }
    }
    painter.restore();
}

} // namespace halvestra
