#pragma once

#include <QString>

class QDateTime;

namespace halvestra {

class AppLocalizations;
struct HistoryCall;

// The day heading of a call: "Today" (also for a future day), "Yesterday", else the weekday,
// day and month ("Friday, 3 January"), with the year when it is not this one, capitalised.
QString formatCallDay(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now);
QString formatCallDay(const AppLocalizations &l10n, const QDateTime &time);
// The local start time, hours and minutes.
QString formatCallTime(const AppLocalizations &l10n, const QDateTime &time);

// "Missed", else "Outgoing" for outgoing and internal calls and "Incoming".
QString callKind(const AppLocalizations &l10n, const HistoryCall &call);
// The kind with the talk time of an answered call ("Incoming, 2 min 5 s"); an unanswered
// outgoing call is "Outgoing, no answer".
QString describeCall(const AppLocalizations &l10n, const HistoryCall &call);
// The destination name, else the formatted number, else "Unknown number".
QString callTitle(const AppLocalizations &l10n, const HistoryCall &call);

} // namespace halvestra
