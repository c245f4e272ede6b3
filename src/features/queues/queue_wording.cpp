/*
 * Turns queue records into the text shown to the agent. Nothing is kept between calls: the caller
 * passes in the strings, the records and the current time.
 */
#include "features/queues/queue_wording.h"

#include "features/contacts/client_contact.h"
#include "features/phone/phone_number_format.h"
#include "features/queues/queue_work.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <cstdlib>

namespace halvestra {

QString formatQueueClock(std::chrono::milliseconds duration)
{
    const qint64 seconds =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    // For example, 3,725,900 ms is cut to 3725 s, giving h 1, m 2 and s 05, so "1:02:05"; 65 s
    // gives "1:05".
    const qint64 h = seconds / 3600;
    const qint64 m = seconds % 3600 / 60;
    const QString s = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (h < 1)
        return QStringLiteral("%1:%2").arg(m).arg(s);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s);
}

QString waitingCallerLabel(const AppLocalizations &l10n, const WaitingCaller &caller,
                           const QList<ClientContact> &clients)
{
    if (!caller.callerNumber)
        return l10n.queueHiddenNumber();
    // The comparison is on the exact text, so another spelling of the same number does not match;
    // the first matching client wins.
    for (const ClientContact &client : clients)
        if (client.phoneNumber == *caller.callerNumber)
            return client.displayName;
    return formatPhoneNumber(*caller.callerNumber);
}

QString queueStateLabel(const AppLocalizations &l10n, const QueueEntry &entry, bool notConfirmed,
                        bool pending)
{
    if (entry.fixed)
        return l10n.queueStatePermanent();
    if (notConfirmed)
        return l10n.queueStateNotConfirmed();
    if (pending)
        return l10n.queueWaitingForConfirmation();
    return entry.loggedIn ? l10n.queueStateLoggedIn() : l10n.queueStateLoggedOut();
}

qint64 breakMinutes(qint64 seconds)
{
    // Rounding works on the magnitude because integer division cuts towards zero: 89 gives 1, 90
    // gives 2 and -90 gives -2, where (-90 + 30) / 60 would give -1.
    const qint64 magnitude = (std::abs(seconds) + 30) / 60;
    return seconds < 0 ? -magnitude : magnitude;
}

QString queueWaitingSummary(const AppLocalizations &l10n, const QueueEntry &entry,
                            const QDateTime &now)
{
    if (entry.waiting == 0 || !entry.longestWaitingSince)
        return l10n.queueNobodyWaiting();
    // A start time later than now gives a negative span, which the clock shows as 0:00.
    return l10n.queueWaitingLine(
        QString::number(entry.waiting),
        formatQueueClock(std::chrono::milliseconds(entry.longestWaitingSince->msecsTo(now))));
}

} // namespace halvestra
