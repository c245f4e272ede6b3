/*
 * Paints a rounded, filled surface with an optional outline, and can clip its children to the same
 * shape. shapeOf supplies the path for the fill, the border and the mask, so the three agree.
 * Colours are functions of the theme, called again at each paint. The two free functions build a
 * ready-made card and nest one widget inside another.
 */
#include "design/pbx_box.h"

#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace halvestra {

namespace {

QPainterPath shapeOf(const QRectF &r, qreal radius, bool topOnly)
{
    QPainterPath path;
    if (!topOnly) {
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    // Qt counts arc angles anticlockwise from three o'clock, so a sweep of -90 from 180 runs
    // clockwise from the left edge up to the top.
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

PbxBox::PbxBox(ColorFn fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_radius(radius)
{}

void PbxBox::setFill(ColorFn fill)
{
    m_fill = std::move(fill);
    update();
}

void PbxBox::setBorder(ColorFn border, qreal width)
{
    m_border = std::move(border);
    m_borderWidth = width;
    update();
}

void PbxBox::setRadius(qreal radius)
{
    m_radius = radius;
    updateMask();
    update();
}

void PbxBox::setTopCornersOnly(bool on)
{
    m_topOnly = on;
    updateMask();
    update();
}

void PbxBox::setClipsChildren(bool on)
{
    m_clip = on;
    updateMask();
}

QColor PbxBox::fillColor() const
{
    return m_fill ? m_fill(pbxThemeOf(this)) : QColor(Qt::transparent);
}

// The mask is fixed geometry, so it is rebuilt whenever size, radius, corner mode or clipping
// changes.
void PbxBox::updateMask()
{
    if (!m_clip) {
        clearMask();
        return;
    }
    // A region mask is not anti-aliased; the painted edge above it is, which hides the steps.
    setMask(QRegion(shapeOf(QRectF(rect()), m_radius, m_topOnly).toFillPolygon().toPolygon()));
}

void PbxBox::resizeEvent(QResizeEvent *)
{
    updateMask();
}

void PbxBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    painter.fillPath(shapeOf(r, m_radius, m_topOnly), fillColor());
    if (m_border && m_borderWidth > 0) {
        // Half the pen lies on each side of the path: width 1 and radius 16 give an inset of 0.5
        // and a radius of 15.5, which keeps the stroke inside the widget.
        const qreal half = m_borderWidth / 2;
        painter.setPen(QPen(m_border(pbxThemeOf(this)), m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shapeOf(r.adjusted(half, half, -half, -half),
                                 std::max<qreal>(0, m_radius - half), m_topOnly));
    }
}

PbxBox *newPbxCard()
{
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16);
    box->setBorder([](const PbxTheme &t) { return t.colors.border; });
    return box;
}

// Neither widget may have a layout yet, since Qt does not replace an existing one. inner becomes a
// child of owner.
QVBoxLayout *fillWithColumn(QWidget *owner, QWidget *inner)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace halvestra
