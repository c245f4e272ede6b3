/*
 * Turns the span between two times into a minutes and seconds text, with one shared formatter.
 */
#include "features/phone/elapsed_time.h"

#include <algorithm>

namespace halvestra {

namespace {

QString minutesAndSeconds(qint64 seconds)
{
    // The width of two only pads: 125 seconds give 02:05, and 6,000 seconds give 100:00.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatElapsed(const QDateTime &start, const QDateTime &now)
{
    return minutesAndSeconds(std::max<qint64>(0, start.secsTo(now)));
}

QString desktopElapsed(const QDateTime &start, const QDateTime &now)
{
    constexpr qint64 longest = 359'999;
    return minutesAndSeconds(std::clamp<qint64>(start.secsTo(now), 0, longest));
}

} // namespace halvestra
