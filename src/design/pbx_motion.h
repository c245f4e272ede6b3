#pragma once

#include <QEasingCurve>

namespace halvestra {

// The design's standard easing: cubic (0.2, 0.0, 0.0, 1.0), quick to start and settling gently.
QEasingCurve pbxStandardEasing();

} // namespace halvestra
