/*
 * Supplies the English and Polish wording for acting on a chat message: the action labels with
 * their notes, and the forwarding view from search to result. Fixed sentences and those with
 * inserted values go through text(), while those whose grammar depends on a number go through
 * plural(), which gets one set of forms for each language. The methods only build text; limits
 * they mention, such as five conversations or 24 hours, are written into the sentences and are not
 * checked here.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::chatActionEdit() const
{
    return text({.en = u"Edit", .pl = u"Edytuj"});
}

// The 24 hours are part of the text in both languages. If the time allowed for editing changes,
// this sentence has to be changed by hand.
QString AppLocalizations::chatActionEditDetail() const
{
    return text({.en = u"You can edit for 24 hours after sending",
                 .pl = u"Edytować można do 24 godzin od wysłania"});
}

QString AppLocalizations::chatActionForward() const
{
    return text({.en = u"Forward", .pl = u"Przekaż"});
}

QString AppLocalizations::chatActionReplyInThread() const
{
    return text({.en = u"Reply in thread", .pl = u"Odpowiedz w wątku"});
}

QString AppLocalizations::chatActionCopy() const
{
    return text({.en = u"Copy", .pl = u"Kopiuj"});
}

QString AppLocalizations::chatActionCopyText() const
{
    return text({.en = u"Copy text", .pl = u"Kopiuj tekst"});
}

QString AppLocalizations::chatActionRetry() const
{
    return text({.en = u"Retry", .pl = u"Ponów"});
}

QString AppLocalizations::chatActionDeleteMessage() const
{
    return text({.en = u"Delete message", .pl = u"Usuń wiadomość"});
}

QString AppLocalizations::chatActionDelete() const
{
    return text({.en = u"Delete", .pl = u"Usuń"});
}

// The Polish text speaks of someone else's message outright, so the note suits messages that the
// user did not write.
QString AppLocalizations::chatActionsOthersNote() const
{
    return text({.en = u"Only its author can delete a message.",
                 .pl = u"Cudzą wiadomość usuwa tylko jej autor."});
}

QString AppLocalizations::chatCopied() const
{
    return text({.en = u"Copied.", .pl = u"Skopiowano."});
}

QString AppLocalizations::chatReactionNoConnection() const
{
    return text({.en = u"The reaction could not be changed. Check the connection to the PBX and "
                       u"try again.",
                 .pl = u"Nie udało się zmienić reakcji. Sprawdź połączenie z centralą i spróbuj "
                       u"ponownie."});
}

QString AppLocalizations::chatForwardTitle() const
{
    return text({.en = u"Forward message", .pl = u"Przekaż wiadomość"});
}

QString AppLocalizations::chatForwardClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

// The count is a plain number beside a fixed 5, so no plural forms are needed: 3 gives "3 of 5
// selected". The 5 is repeated in chatForwardLimit(), and both must change together.
// QString::number() writes plain digits without group separators.
QString AppLocalizations::chatForwardSelected(qint64 count) const
{
    return text({.en = u"{count} of 5 selected", .pl = u"Wybrano {count} z 5"},
                {{u"count", QString::number(count)}});
}

// Two marks are filled here, each by its own key, so a translation may place them in another
// order. The time arrives as finished text.
QString AppLocalizations::chatForwardFrom(const QString &author, const QString &sentAt) const
{
    return text({.en = u"From: {author}, {sentAt}", .pl = u"Od: {author}, {sentAt}"},
                {{u"author", author}, {u"sentAt", sentAt}});
}

QString AppLocalizations::chatForwardFilesOff() const
{
    return text({.en = u"Files are switched off in your company. Only the text will be "
                       u"forwarded, without attachments.",
                 .pl = u"Pliki są wyłączone w firmie. Przekażemy sam tekst, bez załączników."});
}

QString AppLocalizations::chatForwardOffline() const
{
    return text({.en = u"No connection to the PBX. You can forward the message once the "
                       u"connection is back.",
                 .pl = u"Brak połączenia z centralą. Przekażesz wiadomość, gdy połączenie "
                       u"wróci."});
}

QString AppLocalizations::chatForwardSearchHint() const
{
    return text({.en = u"Search conversations or people", .pl = u"Szukaj rozmowy lub osoby"});
}

QString AppLocalizations::chatForwardRecent() const
{
    return text({.en = u"Recent conversations", .pl = u"Ostatnie rozmowy"});
}

QString AppLocalizations::chatForwardLimit() const
{
    return text({.en = u"up to 5 at once", .pl = u"do 5 naraz"});
}

// The quotation marks around the query are part of the wording and show where the typed text
// begins and ends.
QString AppLocalizations::chatForwardNotFound(const QString &query) const
{
    return text({.en = u"No conversation or person \"{query}\".",
                 .pl = u"Nie ma rozmowy ani osoby \"{query}\"."},
                {{u"query", query}});
}

QString AppLocalizations::chatForwardComment() const
{
    return text({.en = u"Add a comment", .pl = u"Dodaj komentarz"});
}

// Makes a promise about what recipients can see, so it has to be kept in step with what a
// forwarded message carries.
QString AppLocalizations::chatForwardNote() const
{
    return text({.en = u"Recipients see the text, the attachment and the author. They do not "
                       u"see which conversation the message came from.",
                 .pl = u"Odbiorcy zobaczą treść, załącznik i autora. Nie zobaczą, z której "
                       u"rozmowy pochodzi wiadomość."});
}

// Only one and other: Polish counts of the few and many kinds read "rozmów" here.
QString AppLocalizations::chatForwardedTo(qint64 count) const
{
    // The one form writes the 1 out, which is right because in English and Polish that form is for
    // exactly 1; 21 takes "Przekazano do 21 rozmów." The cast to double is exact for whole numbers
    // up to 2^53.
    return plural(double(count), {.en = {.one = u"Forwarded to 1 conversation.",
                                         .other = u"Forwarded to {count} conversations."},
                                  .pl = {.one = u"Przekazano do 1 rozmowy.",
                                         .other = u"Przekazano do {count} rozmów."}});
}

// The title follows the Polish noun for conversation, which takes the case ending, so the title
// itself stays as given.
QString AppLocalizations::chatForwardNotReached(const QString &title) const
{
    return text({.en = u"It did not reach {title}. Try again.",
                 .pl = u"Do rozmowy {title} nie dotarło. Spróbuj ponownie."},
                {{u"title", title}});
}

// Leaves out the few and many kinds for the same reason as chatForwardedTo(): after "do", both 3
// and 5 read "rozmów".
QString AppLocalizations::chatForwardTo(qint64 count) const
{
    return plural(
        double(count),
        {.en = {.one = u"Forward to 1 conversation", .other = u"Forward to {count} conversations"},
         .pl = {.one = u"Przekaż do 1 rozmowy", .other = u"Przekaż do {count} rozmów"}});
}

QString AppLocalizations::chatForwardChoose() const
{
    return text({.en = u"Choose a conversation", .pl = u"Wybierz rozmowę"});
}

QString AppLocalizations::chatForwardReadOnly() const
{
    return text({.en = u"Read-only", .pl = u"Tylko do odczytu"});
}

QString AppLocalizations::chatForwardGroupMembers(qint64 count) const
{
    // Polish needs all its forms here: 1 gives "1 osoba", 3 and 22 are of the few kind and give
    // "osoby", while 5, 12 and 21 are of the many kind and give "osób".
    return plural(double(count),
                  {.en = {.one = u"Group, 1 person", .other = u"Group, {count} people"},
                   .pl = {.one = u"Grupa, 1 osoba",
                          .few = u"Grupa, {count} osoby",
                          .many = u"Grupa, {count} osób",
                          .other = u"Grupa, {count} osób"}});
}

} // namespace halvestra
