/*
 * Builds the easing curve from one Bezier segment, which must end at (1, 1).
 */
#include "design/pbx_motion.h"

#include <QPointF>

namespace halvestra {

QEasingCurve pbxStandardEasing()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace halvestra
