#pragma once

#include <QString>

class QDateTime;

namespace halvestra {

class AppLocalizations;
struct HistoryCall;

// The kind column of the desktop history: "Missed", "Outgoing, no answer", "Incoming" or
// "Outgoing", the two answered kinds with ", internal" for an internal call. (The phone list's
// shorter wording is callKind.)
QString desktopCallKind(const AppLocalizations &l10n, const HistoryCall &call);
// The billable seconds as minutes and two-digit seconds, without hours: 3725 s is "62:05".
QString callLength(const HistoryCall &call);
// The PBX marked the call internal, or its number has at most 6 digits (an extension); a call
// without a number is internal only when marked so.
bool isInternalCall(const HistoryCall &call);
// The day heading of the desktop history: formatCallDay, and for today and yesterday also ", "
// and the day and month ("Today, 14 March").
QString desktopCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now);
// A talk time as whole minutes and the rest in seconds: "2 min 5 s", alike in both languages.
QString desktopTalkTime(const AppLocalizations &l10n, qint64 seconds);
// The day label of the recent calls: "Today" (Polish "Dziś") for today or a later day,
// "Yesterday", else the day and short month. Days are counted between the local dates, so the
// day after a clock change is still one day back.
QString recentCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now);

} // namespace halvestra
