/*
 * Declares the presence states, the measures derived from them, and two ways to show a mark: a
 * free function for painters that already have a rectangle, and a widget of fixed size. Both rely
 * on the same geometry.
 */
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

struct PbxColors;

// The order matters, because toString() uses the values as array indexes.
enum class PresenceShape { available, busy, away, unavailable, ringing, doNotDisturb };

QString toString(PresenceShape shape);

// The measures of a presence mark of edge s.
struct PresenceGeometry
{
    QColor color;
    qreal edgeWidth = 0; // 0 for solid discs
    qreal barWidth = 0;  // 0 without a bar
    // Meaningful only together with a positive barWidth, which decides whether a bar is drawn.
    qreal barHeight = 0;
    qreal dotDiameter = 0; // ringing only
    bool solid = false;
};
PresenceGeometry presenceGeometry(PresenceShape shape, qreal s, const PbxColors &colors);
void paintPresenceMark(QPainter &painter, const QRectF &rect, PresenceShape shape,
                       const QColor &backdrop, const PbxColors &colors);

class PresenceMark : public QWidget
{
    Q_OBJECT
public:
    PresenceMark(PresenceShape shape, int size, QWidget *parent = nullptr);
    void setShape(PresenceShape shape);
    void setBackdrop(std::optional<QColor> backdrop);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PresenceShape m_shape;
    int m_size;
    std::optional<QColor> m_backdrop;
};

} // namespace halvestra
