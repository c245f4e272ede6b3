#pragma once

#include <QString>

class QDateTime;

namespace halvestra {

class AppLocalizations;

// Days are counted between the local dates of the moment and of now (0 today, 1 yesterday,
// negative for a later date), never as elapsed hours, which break across clock changes.

// The short time of a list row: the time today (or later), "Yesterday", the weekday within the
// week, else the date, with the year when it is not this one.
QString formatListTime(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now);

// The heading of a day in a message list: "Today" (also for a later date), "Yesterday", else the
// day and full month, with the year when it is not this one.
QString formatDayLabel(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now);

// The text with its first character upper-cased ("pon." becomes "Pon.").
QString capitalized(const QString &text);

} // namespace halvestra
