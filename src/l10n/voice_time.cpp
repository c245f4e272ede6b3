/*
 * Formats a duration as minutes and seconds, turning negatives into "0:00" and never carrying into
 * hours: 3725000 ms gives "62:05".
 */
#include "l10n/voice_time.h"

#include <algorithm>

namespace halvestra {

QString formatVoiceTime(std::chrono::milliseconds duration)
{
    const qint64 seconds =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace halvestra
