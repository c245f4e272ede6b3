/*
 * Provides the wording for entries in the message timeline: messages and their delivery state,
 * replies, upload progress and calls. Times, names and durations arrive as parameters and are
 * placed into the sentence as given, so formatting and range checks belong to the caller. The call
 * texts come in two styles: short lower-case outcomes such as "busy", and previews such as "Call,
 * line busy" that read on their own. Duration texts can be built first and then passed on to a
 * preview.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::chatMessageDeleted() const
{
    return text({.en = u"Message deleted", .pl = u"Wiadomość usunięta"});
}

QString AppLocalizations::chatYou() const
{
    return text({.en = u"You", .pl = u"Ty"});
}

QString AppLocalizations::chatVoiceMessage() const
{
    // An overload that takes the total length gives "Voice message, {total}"; this one serves
    // where no length is to be shown.
    return text({.en = u"Voice message", .pl = u"Wiadomość głosowa"});
}

QString AppLocalizations::chatForwardedMessageFrom(const QString &author) const
{
    // The colon keeps the Polish author name in its base form. chatForwardedFrom is the variant
    // that also shows a date.
    return text(
        {.en = u"Forwarded message from: {author}", .pl = u"Przekazana wiadomość od: {author}"},
        {{u"author", author}});
}

QString AppLocalizations::chatShowActions() const
{
    return text({.en = u"Show actions", .pl = u"Pokaż działania"});
}

QString AppLocalizations::chatSentAt(const QString &time) const
{
    // Expects a time that is already formatted: "14:05" gives "14:05, sent". chatReadAt has the
    // same shape, so the two can replace each other when the state changes.
    return text({.en = u"{time}, sent", .pl = u"{time}, wysłano"}, {{u"time", time}});
}

QString AppLocalizations::chatReadAt(const QString &time) const
{
    return text({.en = u"{time}, read", .pl = u"{time}, przeczytano"}, {{u"time", time}});
}

QString AppLocalizations::chatSending() const
{
    return text({.en = u"Sending", .pl = u"Wysyłanie"});
}

QString AppLocalizations::chatNotSent() const
{
    return text({.en = u"Not sent", .pl = u"Nie wysłano"});
}

QString AppLocalizations::chatReplyInThread() const
{
    return text({.en = u"Reply in a thread", .pl = u"Odpowiedź w wątku"});
}

QString AppLocalizations::chatRepliesInThread(qint64 count) const
{
    // Just the singular needs a branch, since Polish "odpowiedzi" fits both 2 and 5. Zero gets no
    // special text, unlike in chatThreadReplies, and reads "0 replies in thread".
    if (count == 1)
        return text({.en = u"1 reply in thread", .pl = u"1 odpowiedź w wątku"});
    return text({.en = u"{n} replies in thread", .pl = u"{n} odpowiedzi w wątku"},
                {{u"n", QString::number(count)}});
}

QString AppLocalizations::chatRepliesOpenInPanel(qint64 count) const
{
    // Same split as chatRepliesInThread, with the addition that the thread is open in the panel.
    // Zero would read "0 replies, open in the panel".
    if (count == 1)
        return text({.en = u"1 reply, open in the panel", .pl = u"1 odpowiedź, otwarte w panelu"});
    return text(
        {.en = u"{n} replies, open in the panel", .pl = u"{n} odpowiedzi, otwarte w panelu"},
        {{u"n", QString::number(count)}});
}

QString AppLocalizations::chatUploadPercent(qint64 percent) const
{
    // Takes whole percent, not a fraction: 42 gives "42%". Nothing is clamped, so 130 would be
    // shown as "130%". The percent sign is plain text, because placeholders here use braces and
    // not the %1 style of QString::arg.
    return text({.en = u"{p}%", .pl = u"{p}%"}, {{u"p", QString::number(percent)}});
}

QString AppLocalizations::chatGoToLatest() const
{
    return text({.en = u"Go to the latest", .pl = u"Przejdź do najnowszych"});
}

QString AppLocalizations::chatNewMessages() const
{
    return text({.en = u"New messages", .pl = u"Nowe wiadomości"});
}

QString AppLocalizations::chatMissedCall() const
{
    return text({.en = u"Missed call", .pl = u"Nieodebrane połączenie"});
}

QString AppLocalizations::chatIncomingCall() const
{
    return text({.en = u"Incoming call", .pl = u"Połączenie przychodzące"});
}

QString AppLocalizations::chatOutgoingCall() const
{
    return text({.en = u"Outgoing call", .pl = u"Połączenie wychodzące"});
}

QString AppLocalizations::chatCallBusy() const
{
    // A lower-case fragment like the two outcomes after it, meant to stand beside other text;
    // chatCallPreviewBusy is the form that begins with a capital and mentions the call.
    return text({.en = u"busy", .pl = u"zajęte"});
}

QString AppLocalizations::chatCallCouldNotConnect() const
{
    return text({.en = u"could not connect", .pl = u"nie udało się połączyć"});
}

QString AppLocalizations::chatCallNoAnswer() const
{
    return text({.en = u"no answer", .pl = u"bez odpowiedzi"});
}

QString AppLocalizations::chatCallSeconds(qint64 seconds) const
{
    // The abbreviation "s" is the same for every number in both languages, so no plural forms are
    // needed.
    return text({.en = u"{s} s", .pl = u"{s} s"}, {{u"s", QString::number(seconds)}});
}

QString AppLocalizations::chatCallMinutesSeconds(qint64 minutes, qint64 seconds) const
{
    // Prints both numbers as passed, without carrying or zero padding. A call of 125 seconds has
    // to arrive as 2 and 5 to give "2 min 5 s"; passing 0 and 125 gives "0 min 125 s".
    return text({.en = u"{m} min {s} s", .pl = u"{m} min {s} s"},
                {{u"m", QString::number(minutes)}, {u"s", QString::number(seconds)}});
}

QString AppLocalizations::chatCallPreviewBusy() const
{
    return text({.en = u"Call, line busy", .pl = u"Połączenie, linia zajęta"});
}

QString AppLocalizations::chatCallPreviewFailed() const
{
    return text({.en = u"Call failed", .pl = u"Połączenie nieudane"});
}

QString AppLocalizations::chatCallPreviewNotAnswered() const
{
    return text({.en = u"Call not answered", .pl = u"Połączenie bez odpowiedzi"});
}

QString AppLocalizations::chatCallPreviewTalked(const QString &talkTime) const
{
    // Takes a finished duration text, not a number. With "2 min 5 s", as chatCallMinutesSeconds
    // builds it, the result is "Call, 2 min 5 s".
    return text({.en = u"Call, {time}", .pl = u"Połączenie, {time}"}, {{u"time", talkTime}});
}

QString AppLocalizations::chatCallMinutes(qint64 minutes) const
{
    // Leaves the seconds out entirely; chatCallMinutesSeconds is the one to use when they matter.
    return text({.en = u"{m} min", .pl = u"{m} min"}, {{u"m", QString::number(minutes)}});
}

QString AppLocalizations::chatCallBack() const
{
    return text({.en = u"Call back", .pl = u"Oddzwoń"});
}

QString AppLocalizations::chatCallAgain() const
{
    return text({.en = u"Call again", .pl = u"Zadzwoń ponownie"});
}

QString AppLocalizations::chatCallFrom(const QString &name) const
{
    // The colon, here and in chatCallTo, lets a Polish name or a bare number follow without
    // inflection.
    return text({.en = u"From: {name}", .pl = u"Od: {name}"}, {{u"name", name}});
}

QString AppLocalizations::chatCallTo(const QString &name) const
{
    return text({.en = u"To: {name}", .pl = u"Do: {name}"}, {{u"name", name}});
}

QString AppLocalizations::chatShowCallDetails() const
{
    return text({.en = u"Show call details", .pl = u"Pokaż szczegóły połączenia"});
}

} // namespace halvestra
