/*
 * Supplies the wording of voicemail in English and Polish: mailbox names, list entries, playback
 * controls, confirmations, empty states and failures. Every method is a single call to text() with
 * both translations and, where a number, mailbox, caller or moment appears, the pair that fills
 * its placeholder. No method depends on another, yet several belong together on screen, such as a
 * title with its body or an action with its confirmation, and should be reworded together.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The short form of voicemailYourMailbox(), without the word for mailbox: "Yours 12" against "Your
// mailbox 12".
QString AppLocalizations::voicemailYours(const QString &number) const
{
    return text({.en = u"Yours {number}", .pl = u"Twoja {number}"}, {{u"number", number}});
}

QString AppLocalizations::voicemailAllMailboxes() const
{
    return text({.en = u"All mailboxes", .pl = u"Wszystkie skrzynki"});
}

QString AppLocalizations::voicemailYourMailbox(const QString &number) const
{
    return text({.en = u"Your mailbox {number}", .pl = u"Twoja skrzynka {number}"},
                {{u"number", number}});
}

// The label comes first in both languages, so it has to read well at the start of a line.
QString AppLocalizations::voicemailSharedMailbox(const QString &chip) const
{
    return text({.en = u"{chip}, shared mailbox", .pl = u"{chip}, skrzynka wspólna"},
                {{u"chip", chip}});
}

QString AppLocalizations::voicemailHiddenNumber() const
{
    return text({.en = u"Hidden number", .pl = u"Numer ukryty"});
}

// Lower case in both languages, unlike voicemailHiddenNumber(), so it reads as part of a line and
// not as its beginning.
QString AppLocalizations::voicemailNoNumber() const
{
    return text({.en = u"no number", .pl = u"bez numeru"});
}

// The number is text, not an integer, so leading zeros survive: "007" gives "ext. 007".
QString AppLocalizations::voicemailExtension(const QString &number) const
{
    return text({.en = u"ext. {number}", .pl = u"wewn. {number}"}, {{u"number", number}});
}

QString AppLocalizations::voicemailYesterday() const
{
    return text({.en = u"Yesterday", .pl = u"Wczoraj"});
}

// The Polish puts a colon before the caller, which lets a name, a number or a phrase follow
// without being inflected.
QString AppLocalizations::voicemailDeletedFrom(const QString &caller) const
{
    return text(
        {.en = u"Deleted the message from {caller}.", .pl = u"Usunięto wiadomość od: {caller}."},
        {{u"caller", caller}});
}

QString AppLocalizations::voicemailUndo() const
{
    return text({.en = u"Undo", .pl = u"Cofnij"});
}

// Confirms the action of voicemailMarkNotHeard(). The Polish form is feminine to agree with
// "wiadomość", as in the other not-heard texts.
QString AppLocalizations::voicemailMarkedNotHeard() const
{
    return text({.en = u"Marked as not heard.", .pl = u"Oznaczono jako nieodsłuchaną."});
}

QString AppLocalizations::voicemailAll() const
{
    return text({.en = u"All", .pl = u"Wszystkie"});
}

// The moment is inserted as finished text directly before a full stop in both languages, so a
// value that ends in its own full stop would show two.
QString AppLocalizations::voicemailContentFrom(const QString &moment) const
{
    return text({.en = u"This phone sees messages from its pairing on, {moment}. Older ones appear "
                       u"once you confirm it on another device with access.",
                 .pl = u"Ten telefon widzi wiadomości od chwili sparowania, {moment}. Starsze "
                       u"pojawią się, gdy potwierdzisz go na innym urządzeniu z dostępem."},
                {{u"moment", moment}});
}

// Tells the user that the list is an old one and that playback and deleting are out for now, so it
// suits only a state in which both are held back.
QString AppLocalizations::voicemailOffline() const
{
    return text({.en = u"No connection to the PBX. You see the last list it sent. Playback and "
                       u"deleting return once it is back.",
                 .pl = u"Brak połączenia z centralą. Widzisz ostatnio pobraną listę. Odsłuch i "
                       u"usuwanie wrócą po połączeniu."});
}

// Speaks of one mailbox, so other mailboxes may still be listed beside it;
// voicemailLoadFailedTitle() speaks of voicemail as a whole.
QString AppLocalizations::voicemailMailboxUnreadable(const QString &chip) const
{
    return text({.en = u"The mailbox {chip} could not be read just now.",
                 .pl = u"Skrzynki {chip} nie udało się teraz odczytać."},
                {{u"chip", chip}});
}

QString AppLocalizations::voicemailChangeRefused() const
{
    return text({.en = u"The PBX did not take the change. Refresh the list and try again.",
                 .pl = u"Centrala nie przyjęła zmiany. Odśwież listę i spróbuj ponownie."});
}

// The number stands only in this title; voicemailNoMailboxBody() refers to no number and relies on
// being shown below it.
QString AppLocalizations::voicemailNoMailboxTitle(const QString &number) const
{
    return text(
        {.en = u"Number {number} has no voicemail", .pl = u"Numer {number} nie ma poczty głosowej"},
        {{u"number", number}});
}

QString AppLocalizations::voicemailNoMailboxBody() const
{
    return text({.en = u"Missed calls do not go to a mailbox. The administrator turns voicemail on "
                       u"in the company panel.",
                 .pl = u"Nieodebrane połączenia nie trafiają do skrzynki. Pocztę włącza "
                       u"administrator w panelu firmy."});
}

// For a mailbox that exists but holds nothing, as opposed to voicemailNoMailboxTitle(), where the
// number has no mailbox.
QString AppLocalizations::voicemailEmptyTitle() const
{
    return text({.en = u"No voicemail", .pl = u"Brak wiadomości głosowych"});
}

QString AppLocalizations::voicemailEmptyBody(const QString &number) const
{
    return text({.en = u"When someone leaves a message for {number}, it shows up here.",
                 .pl = u"Gdy ktoś nagra się na numer {number}, wiadomość pojawi się tutaj."},
                {{u"number", number}});
}

QString AppLocalizations::voicemailNotHeard() const
{
    return text({.en = u"Not heard", .pl = u"Nieodsłuchana"});
}

// Play and Pause name the action a press will take, so the label shown is the opposite of the
// present playback state.
QString AppLocalizations::voicemailPlay() const
{
    return text({.en = u"Play", .pl = u"Odtwórz"});
}

QString AppLocalizations::voicemailPause() const
{
    return text({.en = u"Pause", .pl = u"Wstrzymaj"});
}

QString AppLocalizations::voicemailPlaybackPosition() const
{
    return text({.en = u"Playback position", .pl = u"Pozycja odsłuchu"});
}

QString AppLocalizations::voicemailRateNormal() const
{
    return text({.en = u"1x", .pl = u"1x"});
}

// Polish writes the decimal with a comma. Both rate labels are fixed text, not built from a
// number, so a change of the playback rate has to be made here by hand.
QString AppLocalizations::voicemailRateFast() const
{
    return text({.en = u"1.5x", .pl = u"1,5x"});
}

QString AppLocalizations::voicemailPlaybackSpeed() const
{
    return text({.en = u"Playback speed", .pl = u"Szybkość odtwarzania"});
}

QString AppLocalizations::voicemailPlaybackFailed() const
{
    return text({.en = u"The recording could not be played. Try again.",
                 .pl = u"Nie udało się odtworzyć nagrania. Spróbuj ponownie."});
}

QString AppLocalizations::voicemailCallBack() const
{
    return text({.en = u"Call back", .pl = u"Oddzwoń"});
}

// The English is a noun and the Polish a command, "write"; both label the action of writing to the
// caller.
QString AppLocalizations::voicemailWrite() const
{
    return text({.en = u"Message", .pl = u"Napisz"});
}

QString AppLocalizations::voicemailMarkNotHeard() const
{
    return text({.en = u"Mark as not heard", .pl = u"Oznacz jako nieodsłuchaną"});
}

QString AppLocalizations::voicemailDeleteMessage() const
{
    return text({.en = u"Delete message", .pl = u"Usuń wiadomość"});
}

QString AppLocalizations::voicemailNoAccessTitle() const
{
    return text({.en = u"No access to voicemail", .pl = u"Brak dostępu do poczty"});
}

// Gives one definite cause, a number that has lost its person, so it does not fit other refusals.
QString AppLocalizations::voicemailNoAccessBody() const
{
    return text(
        {.en = u"This number no longer belongs to the person the voicemail is for. Ask the "
               u"administrator.",
         .pl = u"Ten numer nie ma już osoby, do której należy poczta. Zapytaj administratora."});
}

QString AppLocalizations::voicemailLoadFailedTitle() const
{
    return text({.en = u"Voicemail could not be loaded", .pl = u"Nie udało się pobrać poczty"});
}

// Blames a PBX that did not answer in time. The title above it names no cause and could stand over
// another explanation.
QString AppLocalizations::voicemailLoadFailedBody() const
{
    return text({.en = u"The PBX did not answer in time. Calls work as usual.",
                 .pl = u"Centrala nie odpowiedziała w czasie. Rozmowy działają normalnie."});
}

} // namespace halvestra
