/*
 * Supplies the wording for a desktop voicemail view in English and Polish: the message list,
 * playback buttons, message details and a legend of keyboard shortcuts. The legend comes in two
 * groups, key names and what the keys do, which the caller has to pair up. Nothing here binds a
 * key or moves playback, so the texts must follow the code that does.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopVoicemailTitle() const
{
    return text({.en = u"Voicemail", .pl = u"Poczta głosowa"});
}

QString AppLocalizations::desktopVoicemailRefresh() const
{
    return text({.en = u"Refresh voicemail", .pl = u"Odśwież pocztę"});
}

QString AppLocalizations::desktopVoicemailChoose() const
{
    return text(
        {.en = u"Choose a message to play it.", .pl = u"Wybierz wiadomość, aby ją odsłuchać."});
}

// The 10 seconds are written into this text, into desktopVoicemailForward() and into
// desktopVoicemailHintSeek(). Changing the seek step means editing all three in both languages.
QString AppLocalizations::desktopVoicemailBack() const
{
    return text({.en = u"Back 10 seconds", .pl = u"Cofnij 10 sekund"});
}

QString AppLocalizations::desktopVoicemailForward() const
{
    return text({.en = u"Forward 10 seconds", .pl = u"Do przodu 10 sekund"});
}

QString AppLocalizations::desktopVoicemailDelete() const
{
    return text({.en = u"Delete", .pl = u"Usuń"});
}

QString AppLocalizations::desktopVoicemailMailbox() const
{
    return text({.en = u"Mailbox", .pl = u"Skrzynka"});
}

QString AppLocalizations::desktopVoicemailRecorded() const
{
    return text({.en = u"Recorded", .pl = u"Nagrano"});
}

QString AppLocalizations::desktopVoicemailLength() const
{
    return text({.en = u"Length", .pl = u"Długość"});
}

// The number names the shared mailbox inside the sentence: "300" gives "Everyone assigned to 300
// sees messages in this shared mailbox." The text suits shared mailboxes only, as it warns that
// the heard mark applies to everyone.
QString AppLocalizations::desktopVoicemailSharedNote(const QString &number) const
{
    return text({.en = u"Everyone assigned to {number} sees messages in this shared mailbox. "
                       u"Whoever plays one first marks it heard for everyone.",
                 .pl = u"Wiadomość ze skrzynki wspólnej widzą wszystkie osoby przypisane do "
                       u"numeru {number}. Kto ją odsłucha pierwszy, oznacza ją dla wszystkich."},
                {{u"number", number}});
}

QString AppLocalizations::desktopVoicemailKeySpace() const
{
    return text({.en = u"Space", .pl = u"Spacja"});
}

QString AppLocalizations::desktopVoicemailKeyU() const
{
    return text({.en = u"U", .pl = u"U"});
}

// Names the key, so Polish keeps "Delete" as printed on the keyboard. desktopVoicemailDelete()
// names the action and is translated as "Usuń"; using one for the other would show the wrong
// Polish word.
QString AppLocalizations::desktopVoicemailKeyDelete() const
{
    return text({.en = u"Delete", .pl = u"Delete"});
}

QString AppLocalizations::desktopVoicemailKeyArrows() const
{
    return text({.en = u"Arrow keys", .pl = u"Strzałki"});
}

QString AppLocalizations::desktopVoicemailHintPlay() const
{
    return text({.en = u"play", .pl = u"odtwórz"});
}

QString AppLocalizations::desktopVoicemailHintNotHeard() const
{
    return text({.en = u"not heard", .pl = u"nieodsłuchana"});
}

// Promises an undo, so the shortcut it describes has to lead to a deletion that can still be taken
// back.
QString AppLocalizations::desktopVoicemailHintDelete() const
{
    return text({.en = u"delete, with undo", .pl = u"usuń, z możliwością cofnięcia"});
}

QString AppLocalizations::desktopVoicemailHintSeek() const
{
    return text({.en = u"10 seconds", .pl = u"10 sekund"});
}

} // namespace halvestra
