#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

namespace halvestra {

class AppLocalizations;
struct ClientContact;
struct QueueEntry;
struct WaitingCaller;

// A queue clock: "m:ss" below an hour, "h:mm:ss" from an hour on; whole seconds, truncated; a
// negative duration reads as 0:00.
QString formatQueueClock(std::chrono::milliseconds duration);

// A waiting caller's name: "Hidden number" without a number, the client whose number is written
// exactly alike, else the number formatted for reading.
QString waitingCallerLabel(const AppLocalizations &l10n, const WaitingCaller &caller,
                           const QList<ClientContact> &clients);

// The state line of one queue; a permanent membership says so whatever else holds, then an
// unconfirmed change, a pending one, and the login.
QString queueStateLabel(const AppLocalizations &l10n, const QueueEntry &entry, bool notConfirmed,
                        bool pending);

// The queue's waiting callers at the PBX time now: "2 waiting, longest 1:05", or "Nobody is
// waiting" when none wait or the PBX gave no time for the longest.
QString queueWaitingSummary(const AppLocalizations &l10n, const QueueEntry &entry,
                            const QDateTime &now);

// Whole minutes of break time, rounded to the nearest, halves away from zero.
qint64 breakMinutes(qint64 seconds);

} // namespace halvestra
