/*
 * Words a call's kind, length and day for the desktop views. desktopCallKind relies on
 * isInternalCall for its suffix, and desktopCallDay extends the heading of formatCallDay instead
 * of repeating its rule. Day counts are taken between local dates, and negative second counts are
 * treated as zero.
 */
#include "features/history/desktop_call_wording.h"

#include "features/history/call_wording.h"
#include "features/history/history_call.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace halvestra {

QString desktopCallKind(const AppLocalizations &l10n, const HistoryCall &call)
{
    const bool incoming = call.flow == CallFlow::incoming;
    // Unanswered calls leave before the internal test, so a missed call from an extension is
    // worded like any other missed call.
    if (!call.answered)
        return incoming ? l10n.historyMissed() : l10n.historyOutgoingNoAnswer();
    const QString kind = incoming ? l10n.historyIncoming() : l10n.historyOutgoing();
    return isInternalCall(call) ? l10n.desktopHistoryInternal(kind) : kind;
}

QString callLength(const HistoryCall &call)
{
    const qint64 seconds = std::max<qint64>(call.billableSeconds, 0);
    // The seconds are padded to two places with zeros: 65 s gives "1:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

bool isInternalCall(const HistoryCall &call)
{
    if (call.flow == CallFlow::internal)
        return true;
    // A number with no digits would otherwise pass the limit below.
    if (call.counterparty.isEmpty())
        return false;
    qsizetype digits = 0;
    for (const QChar c : call.counterparty) {
        if (c >= u'0' && c <= u'9')
            ++digits;
    }
    // Separators don't count towards the limit: "20-41" has four digits and is internal, "+48
    // 22-100" has seven and isn't.
    return digits <= 6;
}

QString desktopCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now)
{
    const QString day = formatCallDay(l10n, time, now);
    const QDate date = time.toLocalTime().date();
    // Older headings already carry their day and month; adding them again would repeat the date.
    if (date.daysTo(now.toLocalTime().date()) > 1)
        return day;
    return day + QStringLiteral(", ") + l10n.locale().toString(date, QStringLiteral("d MMMM"));
}

QString desktopTalkTime(const AppLocalizations &l10n, qint64 seconds)
{
    const qint64 whole = std::max<qint64>(seconds, 0);
    // Minutes aren't carried into hours: 3725 s is passed on as 62 and 5.
    return l10n.historyDurationValue(whole / 60, whole % 60);
}

QString recentCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toLocalTime();
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return l10n.desktopRecentToday();
    if (days == 1)
        return l10n.historyYesterday();
    return formatSkeleton(l10n, local, DateSkeleton::MMMd);
}

} // namespace halvestra
