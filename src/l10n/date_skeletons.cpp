/*
 * Formats moments in two steps: the skeleton and the language give a Qt pattern, and the
 * localisation's QLocale fills in month and weekday names. formatMoment calls formatSkeleton once
 * for the time and once for the date, unless the day is worded as today or yesterday. Its overload
 * without now reads the clock; the other one does not, so a fixed now can be passed in.
 */
#include "l10n/date_skeletons.h"

#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QLocale>

namespace halvestra {

namespace {

QString patternOf(Language language, DateSkeleton skeleton)
{
    const bool pl = language == Language::pl;
    switch (skeleton) {
    case DateSkeleton::MMMd:
        return pl ? QStringLiteral("d MMM") : QStringLiteral("MMM d");
    case DateSkeleton::yMMMd:
        return pl ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy");
    case DateSkeleton::MMMMd:
        return pl ? QStringLiteral("d MMMM") : QStringLiteral("MMMM d");
    case DateSkeleton::yMMMMd:
        return pl ? QStringLiteral("d MMMM yyyy") : QStringLiteral("MMMM d, yyyy");
    case DateSkeleton::Hm:
        return QStringLiteral("HH:mm");
    case DateSkeleton::E:
        return QStringLiteral("ddd");
    case DateSkeleton::MMMdHm:
        return pl ? QStringLiteral("d MMM, HH:mm") : QStringLiteral("MMM d, HH:mm");
    case DateSkeleton::EEEEdMMMM:
        return QStringLiteral("dddd, d MMMM");
    case DateSkeleton::yEEEEdMMMM:
        return QStringLiteral("dddd, d MMMM yyyy");
    case DateSkeleton::dMMMHm:
        return QStringLiteral("d MMM, HH:mm");
    }
    // Every skeleton returns above, so only a value outside the enum gets here. With no default
    // label, compilers can warn about a new skeleton left without a pattern.
    return {};
}

} // namespace

QString formatSkeleton(const AppLocalizations &l10n, const QDateTime &time, DateSkeleton skeleton)
{
    return l10n.locale().toString(time, patternOf(l10n.language(), skeleton));
}

QString formatMoment(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now)
{
    const QDateTime local = moment.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = formatSkeleton(l10n, local, DateSkeleton::Hm);
    // Positive for the past: 23:50 on 4 March seen at 00:10 on 5 March gives 1, so "yesterday"
    // after twenty minutes. Tomorrow gives -1 and is shown with its date.
    const qint64 days = local.date().daysTo(today);
    if (days == 0)
        return l10n.momentTodayAt(time);
    if (days == 1)
        return l10n.momentYesterdayAt(time);
    const bool thisYear = local.date().year() == today.year();
    return formatSkeleton(l10n, local, thisYear ? DateSkeleton::MMMd : DateSkeleton::yMMMd) +
           QStringLiteral(", ") + time;
}

QString formatMoment(const AppLocalizations &l10n, const QDateTime &moment)
{
    return formatMoment(l10n, moment, QDateTime::currentDateTime());
}

} // namespace halvestra
