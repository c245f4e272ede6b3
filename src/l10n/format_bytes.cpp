/*
 * Divides by 1024 until the value fits a unit, then rounds and prints it the locale's way.
 */
#include "l10n/format_bytes.h"

#include <QLocale>

#include <cmath>

namespace halvestra {

QString formatBytes(qint64 bytes, const QString &localeTag)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    QLocale locale(localeTag);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool oneDecimal = value < 10 && unit > 0;
    const double rounded = oneDecimal ? std::round(value * 10) / 10 : std::round(value);
    // Tested after rounding: 9.96 KB becomes 10 and prints as "10 KB", and 2048 bytes print as "2
    // KB".
    const bool whole = rounded == std::floor(rounded);
    return locale.toString(rounded, 'f', whole ? 0 : 1) + QLatin1Char(' ') +
           QLatin1String(units[unit]);
}

} // namespace halvestra
