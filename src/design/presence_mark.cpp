/*
 * Draws presence states as small marks that differ in shape as well as colour. presenceGeometry()
 * turns a state and an edge length into measures, paintPresenceMark() draws whatever those
 * measures ask for, and the widget supplies its size and the theme's colours at paint time. The
 * drawing order is disc or ring first, then the dot, then the bar on top.
 */
#include "design/presence_mark.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace halvestra {

QString toString(PresenceShape shape)
{
    // Indexed by the enum's value, so the names must stay in the order of PresenceShape.
    static const char *const names[] = {"available",   "busy",    "away",
                                        "unavailable", "ringing", "doNotDisturb"};
    return QStringLiteral("PresenceShape.") + QLatin1String(names[int(shape)]);
}

PresenceGeometry presenceGeometry(PresenceShape shape, qreal s, const PbxColors &c)
{
    PresenceGeometry g;
    // Keeps the bar visible on small marks and slim on large ones: an edge of 8 gives 1.5 instead
    // of 1.2, 16 gives 2.4, and 20 gives 2.5 instead of 3.
    const qreal bar = std::clamp(0.15 * s, 1.5, 2.5);
    switch (shape) {
    case PresenceShape::available:
        g.color = c.successStrong;
        g.solid = true;
        break;
    case PresenceShape::away:
        g.color = c.warning;
        g.edgeWidth = 0.25 * s;
        break;
    case PresenceShape::unavailable:
        g.color = c.textMuted;
        // The cap is lower than for the other clamped measures: an edge of 16 gives 2.0, not 2.4.
        g.edgeWidth = std::clamp(0.15 * s, 1.5, 2.0);
        break;
    case PresenceShape::ringing:
        g.color = c.primary;
        g.edgeWidth = 0.15 * s;
        // At an edge of 16 the ring is 2.4 thick around a dot of 5.6.
        g.dotDiameter = 0.35 * s;
        break;
    case PresenceShape::busy:
        g.color = c.danger;
        g.solid = true;
        g.barWidth = 0.55 * s;
        g.barHeight = bar;
        break;
    case PresenceShape::doNotDisturb:
        g.color = c.danger;
        g.edgeWidth = std::clamp(0.15 * s, 1.5, 2.5);
        g.barWidth = 0.6 * s;
        g.barHeight = bar;
        break;
    }
    return g;
}

void paintPresenceMark(QPainter &painter, const QRectF &rect, PresenceShape shape,
                       const QColor &backdrop, const PbxColors &colors)
{
    // Only the width sets the measures, so the rectangle is expected to be square.
    const qreal s = rect.width();
    const PresenceGeometry g = presenceGeometry(shape, s, colors);
    // The caller's pen, brush and render hints come back with restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (g.solid) {
        painter.setBrush(g.color);
        painter.drawEllipse(rect);
    } else {
        // A ring: a backdrop disc with its edge drawn inside it.
        painter.setBrush(backdrop);
        painter.drawEllipse(rect);
        QPainterPath ring;
        ring.addEllipse(rect);
        QPainterPath inner;
        // Insetting by the edge width keeps the whole ring within the rectangle. An away mark of
        // 16 has an edge of 4 and so an inner circle of 8.
        inner.addEllipse(rect.adjusted(g.edgeWidth, g.edgeWidth, -g.edgeWidth, -g.edgeWidth));
        painter.fillPath(ring.subtracted(inner), g.color);
    }
    if (g.dotDiameter > 0) {
        painter.setBrush(g.color);
        const qreal d = g.dotDiameter;
        painter.drawEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
    }
    if (g.barWidth > 0) {
        // On the solid busy disc the bar takes the backdrop colour and looks cut out. The
        // do-not-disturb disc is itself backdrop-coloured, so its bar needs the mark's colour.
        painter.setBrush(shape == PresenceShape::busy ? backdrop : g.color);
        const QRectF bar(rect.center().x() - g.barWidth / 2, rect.center().y() - g.barHeight / 2,
                         g.barWidth, g.barHeight);
        painter.drawRoundedRect(bar, 1, 1);
    }
    painter.restore();
}

PresenceMark::PresenceMark(PresenceShape shape, int size, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_size(size)
{
    setFixedSize(size, size);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PresenceMark::setShape(PresenceShape shape)
{
    m_shape = shape;
    update();
}

void PresenceMark::setBackdrop(std::optional<QColor> backdrop)
{
    m_backdrop = backdrop;
    update();
}

void PresenceMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxColors &c = pbxColorsOf(this);
    // Without a backdrop of its own the mark looks up the theme's background on each paint, so it
    // follows theme changes.
    paintPresenceMark(painter, QRectF(0, 0, m_size, m_size), m_shape,
                      m_backdrop.value_or(c.background), c);
}

} // namespace halvestra
