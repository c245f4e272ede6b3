/*
 * Scales a byte count to its unit and has the given locale write the number.
 */
#include "l10n/byte_sizes.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace halvestra {

QString formatBytes(qint64 bytes, const QString &localeTag)
{
    static constexpr std::array<const char *, 5> units = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit < units.size() - 1) {
        value /= 1024;
        ++unit;
    }
    int decimals = 0;
    if (unit > 0 && value < 10) {
        // Rounding comes before the whole-number test, so 9.96 KB becomes 10 and prints without a
        // decimal, while 1.5 keeps its one.
        value = std::round(value * 10) / 10;
        decimals = value == std::floor(value) ? 0 : 1;
    }
    QLocale locale(localeTag);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace halvestra
