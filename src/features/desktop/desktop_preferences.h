#pragma once

#include "runtime/json/ordered_json.h"
#include "runtime/theme_mode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvestra {

// The choices that exist only on the computer. Defaults hold until the stored value is read
// and whenever nothing is stored.
struct DesktopPreferences
{
    bool keepInBackground = true;
    ThemeMode themeMode = ThemeMode::system;
    bool incomingOverOtherWindows = true;
    bool miniWindowDuringCall = true;
    bool chatSound = true;
    std::optional<QDateTime> doNotDisturbUntil; // end of quiet hours; none: quiet hours off
    bool declineCallsWhenQuiet = false;
    std::optional<QString> microphoneId; // none: the system default
    std::optional<QString> speakerId;    // none: the system default

    // True exactly when quiet hours are set and `now` is strictly before their end.
    bool quietAt(const QDateTime &now) const;

    // The stored object: all nine keys, in this order.
    OrderedJsonObject toJson() const;
    // Missing or null flags take their defaults, an unknown theme is "system" and a time that
    // does not parse is none; a value of another type under a flag or device key throws
    // FormatException.
    static DesktopPreferences fromJson(const QJsonObject &json);

    bool operator==(const DesktopPreferences &) const = default;
};

// ISO-8601 extended form with milliseconds; a UTC time ends with "Z", a local one has no zone.
QString writePreferenceTime(const QDateTime &time);
// An ISO-8601 date and time: local without a zone designator, UTC with "Z" or an offset (the
// offset applied). Fractions finer than milliseconds are cut to milliseconds.
std::optional<QDateTime> readPreferenceTime(const QString &text);

} // namespace halvestra
