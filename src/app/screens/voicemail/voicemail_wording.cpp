/*
 * Turns mailbox and message records into the short texts shown for them. Optional fields are tried
 * in a fixed order, and for a caller a localized phrase stands in when both name and number are
 * missing. The title of a mailbox that is not the user's own is built on its chip, so the two
 * change together. The functions keep no state; the current time is passed in.
 */
#include "app/screens/voicemail/voicemail_wording.h"

#include "features/phone/phone_number_format.h"
#include "features/voicemail/voicemail_records.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

namespace halvestra {

QString voicemailMailboxChip(const AppLocalizations &l10n, const VoicemailMailbox &mailbox)
{
    if (mailbox.own)
        return l10n.voicemailYours(mailbox.number.value_or(QString()));
    return mailbox.number ? mailbox.label + u' ' + *mailbox.number : mailbox.label;
}

QString voicemailMailboxTitle(const AppLocalizations &l10n, const VoicemailMailbox *mailbox)
{
    if (!mailbox)
        return l10n.voicemailAllMailboxes();
    if (mailbox->own)
        return l10n.voicemailYourMailbox(mailbox->number.value_or(QString()));
    const QString chip = voicemailMailboxChip(l10n, *mailbox);
    return mailbox->shared ? l10n.voicemailSharedMailbox(chip) : chip;
}

QString voicemailCaller(const AppLocalizations &l10n, const VoicemailMessage &message)
{
    if (message.callerName)
        return *message.callerName;
    if (message.callerNumber)
        return formatPhoneNumber(*message.callerNumber);
    return l10n.voicemailHiddenNumber();
}

QString voicemailCallerNumber(const AppLocalizations &l10n, const VoicemailMessage &message)
{
    if (!message.callerNumber)
        return l10n.voicemailNoNumber();
    // The count takes in every character of the stored text, a plus sign or spaces included.
    if (message.callerNumber->size() > 6)
        return formatPhoneNumber(*message.callerNumber);
    return l10n.voicemailExtension(*message.callerNumber);
}

QString voicemailWhen(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toLocalTime();
    // Calendar days, not 24-hour spans: a message left at 23:50 and viewed at 00:10 is one day old
    // and reads as yesterday.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return formatSkeleton(l10n, local, DateSkeleton::Hm);
    if (days == 1)
        return l10n.voicemailYesterday();
    return formatSkeleton(l10n, local, DateSkeleton::MMMd);
}

QString formatVoicemailClock(std::chrono::milliseconds duration)
{
    // The division drops the part second: 65,900 ms gives 65 and then 1:05, and 3,725,000 ms gives
    // 62:05.
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace halvestra
