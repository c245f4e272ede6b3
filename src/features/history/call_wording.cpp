/*
 * Turns a call's time, kind and title into localized text. Times are made local before a day or an
 * hour is taken from them, since the same instant can fall on different dates in different zones.
 * The formatCallDay without now only supplies the current time to the other one, whose result
 * therefore doesn't depend on when it runs.
 */
#include "features/history/call_wording.h"

#include "features/history/history_call.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

namespace halvestra {

QString formatCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toLocalTime();
    const QDate today = now.toLocalTime().date();
    // Days between the local dates, so a day with a clock change is still one day.
    const qint64 days = local.date().daysTo(today);
    // A call dated tomorrow gives days = -1 and lands here as well.
    if (days < 1)
        return l10n.historyToday();
    if (days == 1)
        return l10n.historyYesterday();
    // The calendar year decides, not the distance: on 2 January a call of 30 December shows its
    // year, though it is three days old.
    const bool thisYear = local.date().year() == today.year();
    QString day =
        formatSkeleton(l10n, local, thisYear ? DateSkeleton::EEEEdMMMM : DateSkeleton::yEEEEdMMMM);
    // An empty text has no first character to replace.
    if (!day.isEmpty())
        day[0] = day.at(0).toUpper();
    return day;
}

QString formatCallDay(const AppLocalizations &l10n, const QDateTime &time)
{
    return formatCallDay(l10n, time, QDateTime::currentDateTime());
}

QString formatCallTime(const AppLocalizations &l10n, const QDateTime &time)
{
    return formatSkeleton(l10n, time.toLocalTime(), DateSkeleton::Hm);
}

QString callKind(const AppLocalizations &l10n, const HistoryCall &call)
{
    if (call.missed())
        return l10n.historyMissed();
    return call.flow == CallFlow::incoming ? l10n.historyIncoming() : l10n.historyOutgoing();
}

QString describeCall(const AppLocalizations &l10n, const HistoryCall &call)
{
    // Settled before callKind is asked, which would word an unanswered outgoing call as plainly
    // outgoing.
    if (!call.answered)
        return call.missed() ? l10n.historyMissed() : l10n.historyOutgoingNoAnswer();
    return l10n.historyKindWithDuration(callKind(l10n, call), call.billableSeconds / 60,
                                        call.billableSeconds % 60);
}

QString callTitle(const AppLocalizations &l10n, const HistoryCall &call)
{
    if (call.destinationName)
        return *call.destinationName;
    if (!call.counterparty.isEmpty())
        return formatPhoneNumber(call.counterparty);
    return l10n.historyUnknownNumber();
}

} // namespace halvestra
