/*
 * Converts a theme mode to its lowercase wire word and back, so whatever toWire writes parses to
 * the same mode.
 */
#include "runtime/theme_mode.h"

#include <stdexcept>

namespace halvestra {

QString toWire(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    // Leaves the switch so that a value outside the enum also becomes "system".
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode parseThemeMode(const QString &wire)
{
    // The match is case-sensitive: "Dark" throws.
    if (wire == QLatin1String("light"))
        return ThemeMode::light;
    if (wire == QLatin1String("dark"))
        return ThemeMode::dark;
    if (wire == QLatin1String("system"))
        return ThemeMode::system;
    throw std::invalid_argument("Unknown theme mode: " + wire.toStdString());
}

} // namespace halvestra
