/*
 * Words list rows and day headings by how far back a moment lies. Both formatters first reduce the
 * moment and now to a LocalDay, so they agree on what yesterday is, then test the nearest days
 * first and leave older dates to formatSkeleton.
 */
#include "l10n/list_times.h"

#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

namespace halvestra {

namespace {

struct LocalDay
{
    QDateTime local;
    qint64 daysAgo;
    bool thisYear;
};

LocalDay localDayOf(const QDateTime &moment, const QDateTime &now)
{
    const QDateTime local = moment.toLocalTime();
    const QDate today = now.toLocalTime().date();
    // 31 December seen on 2 January gives 2 days and false for thisYear: near, yet in another
    // year.
    return {local, local.date().daysTo(today), local.date().year() == today.year()};
}

} // namespace

QString formatListTime(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now)
{
    const LocalDay day = localDayOf(moment, now);
    if (day.daysAgo <= 0)
        return formatSkeleton(l10n, day.local, DateSkeleton::Hm);
    if (day.daysAgo == 1)
        return l10n.historyYesterday();
    // Six is the limit because seven days back has the same weekday as today, and the name alone
    // would be ambiguous.
    if (day.daysAgo <= 6)
        return capitalized(formatSkeleton(l10n, day.local, DateSkeleton::E));
    return formatSkeleton(l10n, day.local, day.thisYear ? DateSkeleton::MMMd : DateSkeleton::yMMMd);
}

QString formatDayLabel(const AppLocalizations &l10n, const QDateTime &moment, const QDateTime &now)
{
    const LocalDay day = localDayOf(moment, now);
    if (day.daysAgo < 1)
        return l10n.historyToday();
    if (day.daysAgo == 1)
        return l10n.historyYesterday();
    return formatSkeleton(l10n, day.local,
                          day.thisYear ? DateSkeleton::MMMMd : DateSkeleton::yMMMMd);
}

QString capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A first character outside the basic plane is a surrogate pair: upper-case it whole.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

} // namespace halvestra
