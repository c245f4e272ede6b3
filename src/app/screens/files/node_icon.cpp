/*
 * Paints a node as a rounded square of fixed size. For a node with a thumbnail the constructor
 * asks for the picture, and its arrival stores it and schedules a repaint. Painting decides by the
 * stored picture alone, so the fallback glyph shows for as long as that is null.
 */
#include "app/screens/files/node_icon.h"

#include "app/screens/files/thumbnail_picture.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

NodeIcon::NodeIcon(ProviderContainer &container, const QString &nodeId, FileIcon fallback,
                   bool hasThumbnail, int edge, QWidget *parent)
    : QWidget(parent)
    , m_fallback(fallback)
    , m_edge(edge)
{
    setObjectName(QStringLiteral("node-icon"));
    setFixedSize(edge, edge);
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    if (hasThumbnail)
        followThumbnail(container, this, nodeId, [this](const QPixmap &picture) {
            m_picture = picture;
            update();
        });
}

qreal NodeIcon::cornerRadius(qreal edge)
{
    // An edge of 44 gives 12 and 40 gives 10, while exactly 32 gives 6 because the second bound is
    // exclusive.
    if (edge >= 44)
        return 12;
    return edge > 32 ? 10 : 6;
}

void NodeIcon::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = cornerRadius(m_edge);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (m_picture.isNull()) {
        painter.fillPath(shape, colors.primarySoft);
        paintPbxIcon(painter, box, fileIconGlyph(m_fallback), 0.45 * m_edge, colors.onPrimarySoft);
        return;
    }
    painter.fillPath(shape, colors.surface);
    paintCoveringPicture(painter, box, m_picture, radius);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border's outer half
    // from being clipped at the widget's edge.
    painter.setPen(QPen(colors.border, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace halvestra
