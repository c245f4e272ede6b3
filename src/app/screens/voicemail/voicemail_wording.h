#pragma once

#include <QString>

#include <chrono>
#include <optional>

class QDateTime;

namespace halvestra {

class AppLocalizations;
struct VoicemailMailbox;
struct VoicemailMessage;

// The words every voicemail view uses for mailboxes, callers, numbers and times.

// "Yours 200" for the own mailbox, else the label and the number when it has one.
QString voicemailMailboxChip(const AppLocalizations &l10n, const VoicemailMailbox &mailbox);
// "All mailboxes" without a mailbox; "Your mailbox 200"; another one's chip, marked when shared.
QString voicemailMailboxTitle(const AppLocalizations &l10n, const VoicemailMailbox *mailbox);
// The caller's name, else the formatted number, else "Hidden number".
QString voicemailCaller(const AppLocalizations &l10n, const VoicemailMessage &message);
// "no number"; an extension (six characters or fewer) as "ext. 204"; else the formatted number.
QString voicemailCallerNumber(const AppLocalizations &l10n, const VoicemailMessage &message);
// The time of a message as of now: today (or later) "14:05", the day before "Yesterday",
// earlier the month and day; days counted between local dates.
QString voicemailWhen(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now);
// "m:ss": whole seconds, minutes unbounded (no hours), a negative duration as 0:00.
QString formatVoicemailClock(std::chrono::milliseconds duration);

} // namespace halvestra
