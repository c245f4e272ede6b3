/*
 * Picks the calls with one number from the history and turns each into a label and a value. The
 * order of the history is kept and the loop stops at the fifth match, so the result holds the
 * latest calls only if the history comes newest first.
 */
#include "app/screens/contacts/contact_recent_calls.h"

#include "features/history/call_party.h"
#include "features/history/call_wording.h"
#include "features/history/history_call.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

namespace halvestra {

namespace {

constexpr qsizetype kMostCalls = 5;

} // namespace

QString contactCallDay(const AppLocalizations &l10n, const QDateTime &start, const QDateTime &now)
{
    const QDateTime local = start.toLocalTime();
    // Dates are compared, not elapsed time: a call at 23:50 seen at 00:10 gives 1 after twenty
    // minutes. Both times become local first, since midnight falls elsewhere in UTC.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return l10n.recentCallsToday();
    if (days == 1)
        return l10n.historyYesterday();
    return formatSkeleton(l10n, local, DateSkeleton::MMMd);
}

QList<ContactFact> contactRecentCalls(const AppLocalizations &l10n, const QList<HistoryCall> &calls,
                                      const QString &number, const QDateTime &now)
{
    const QString key = numberDigits(number);
    QList<ContactFact> facts;
    // An empty key would otherwise match each call whose counterparty also gives an empty key.
    if (key.isEmpty())
        return facts;
    for (const HistoryCall &call : calls) {
        if (numberDigits(call.counterparty) != key)
            continue;
        const QDateTime start = call.startedAt.toDateTime();
        QString value = formatSkeleton(l10n, start.toLocalTime(), DateSkeleton::Hm);
        // 125 billable seconds are passed on as 2 minutes and 5 seconds.
        if (call.answered)
            value += QStringLiteral(", ") + l10n.desktopContactsDuration(call.billableSeconds / 60,
                                                                         call.billableSeconds % 60);
        facts.append({contactCallDay(l10n, start, now) + QStringLiteral(", ") +
                          callKind(l10n, call).toLower(),
                      value});
        if (facts.size() == kMostCalls)
            break;
    }
    return facts;
}

} // namespace halvestra
