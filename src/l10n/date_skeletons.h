#pragma once

#include <QString>

class QDateTime;

namespace halvestra {

class AppLocalizations;

// The CLDR date and time skeletons the app shows. Qt formats patterns, not skeletons, so each
// skeleton maps to its English and Polish pattern here, in one place.
enum class DateSkeleton {
    MMMd,   // "Mar 5" / "5 mar"
    yMMMd,  // "Mar 5, 2025" / "5 mar 2025"
    MMMMd,  // "March 5" / "5 marca"
    yMMMMd, // "March 5, 2025" / "5 marca 2025"
    Hm,     // "14:30"
    E,      // "Mon" / "pon."
    MMMdHm, // "Mar 5, 14:30" / "5 mar, 14:30"
    // The full weekday and month of a day heading, in lower case where the language has it.
    EEEEdMMMM,  // "Friday, 3 January" / "piątek, 3 stycznia"
    yEEEEdMMMM, // "Friday, 3 January 2025" / "piątek, 3 stycznia 2025"
    dMMMHm,     // the fixed pattern "d MMM, HH:mm": "5 Mar, 14:30" / "5 mar, 14:30"
};

// The time as given (convert to local time first), in the localisation's language.
QString formatSkeleton(const AppLocalizations &l10n, const QDateTime &time, DateSkeleton skeleton);

// "today at 14:30", "yesterday at 14:30", else the date ("Mar 5", with the year when not this
// one), ", " and the time; in local time, days counted between local dates.
QString formatMoment(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now);
QString formatMoment(const AppLocalizations &l10n, const QDateTime &moment);

} // namespace halvestra
