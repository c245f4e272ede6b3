#pragma once

#include <QString>

namespace halvestra {

// The user's colour theme choice; the desktop preferences keep it and the theme follows it.
enum class ThemeMode { system, light, dark };
QString toWire(ThemeMode mode);
// Throws std::invalid_argument for any other text.
ThemeMode parseThemeMode(const QString &wire);

} // namespace halvestra
