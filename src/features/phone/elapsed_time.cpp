#include "features/phone/elapsed_time.h"

#include <algorithm>

namespace halvestra {

QString formatElapsed(const QDateTime &start, const QDateTime &now)
{
    const qint64 seconds = std::max<qint64>(0, start.secsTo(now));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace halvestra
