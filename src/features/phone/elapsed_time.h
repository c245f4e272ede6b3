#pragma once

#include <QDateTime>
#include <QString>

namespace halvestra {

// A running call time as "mm:ss": the whole minutes, at least two digits and never folded into
// hours (75:03 after an hour and a quarter), then the seconds. A start in the future counts as 0.
QString formatElapsed(const QDateTime &start, const QDateTime &now);
// The desktop's call time: as formatElapsed, held at 359,999 seconds (5999:59) at most.
QString desktopElapsed(const QDateTime &start, const QDateTime &now);

} // namespace halvestra
