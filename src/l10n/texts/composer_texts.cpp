/*
 * Provides the wording for writing a message: the input field and its buttons, editing, recording
 * problems and the picker for mentions. Most texts are fixed labels or notices, while names and
 * search text are inserted through named placeholders. The mention texts follow the user's path,
 * from searching for a person, through an empty result, to the list of those who will be notified
 * and the removal of an entry. The number of people notified goes through plural(), since the
 * Polish noun changes with it.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::composerWriteTo(const QString &name) const
{
    // The colon lets the Polish name or group title stay uninflected: "Napisz do: Reception".
    return text({.en = u"Write to: {name}", .pl = u"Napisz do: {name}"}, {{u"name", name}});
}

QString AppLocalizations::composerAttach() const
{
    return text({.en = u"Add attachment", .pl = u"Dodaj załącznik"});
}

QString AppLocalizations::composerRecord() const
{
    return text({.en = u"Record a voice message", .pl = u"Nagraj wiadomość głosową"});
}

QString AppLocalizations::composerSend() const
{
    return text({.en = u"Send", .pl = u"Wyślij"});
}

QString AppLocalizations::composerEditing() const
{
    return text({.en = u"Editing a message", .pl = u"Edytujesz wiadomość"});
}

QString AppLocalizations::composerCancelEdit() const
{
    return text({.en = u"Cancel editing", .pl = u"Anuluj edycję"});
}

QString AppLocalizations::composerAlsoToConversation() const
{
    return text({.en = u"Also send to the conversation", .pl = u"Wyślij też do rozmowy"});
}

QString AppLocalizations::composerChangeSaved() const
{
    return text({.en = u"Change saved.", .pl = u"Zapisano zmianę."});
}

QString AppLocalizations::composerEditNeedsConnection() const
{
    // Tells the user that the edited text stays in the field, so the caller must not clear the
    // field when it shows this.
    return text({.en = u"Editing needs a connection to the PBX. The text stays in the field.",
                 .pl = u"Edycja wymaga połączenia z centralą. Tekst zostaje w polu."});
}

QString AppLocalizations::composerKeyHint() const
{
    // Describes the key handling in words. If the keys that send or break a line change, both
    // translations must follow.
    return text({.en = u"Enter sends, Shift and Enter starts a new line.",
                 .pl = u"Enter wysyła, Shift i Enter dodaje nową linię."});
}

QString AppLocalizations::composerRecordFailed() const
{
    return text({.en = u"The message could not be recorded. Try again.",
                 .pl = u"Nie udało się nagrać wiadomości. Spróbuj ponownie."});
}

QString AppLocalizations::composerRecordingTooShort() const
{
    return text({.en = u"The recording was too short, so it was not sent.",
                 .pl = u"Nagranie było za krótkie, więc go nie wysłano."});
}

QString AppLocalizations::mentionPickerTitle() const
{
    return text({.en = u"Mention someone in this conversation", .pl = u"Wspomnij osobę z rozmowy"});
}

QString AppLocalizations::mentionPickerQuery(const QString &query) const
{
    return text({.en = u"Mention: {query}", .pl = u"Wspomnij: {query}"}, {{u"query", query}});
}

QString AppLocalizations::mentionPickerNoMatch(const QString &query) const
{
    // The search text appears between the escaped quotes as it was typed. With "rec" the English
    // starts: Nobody in this conversation matches "rec". The second sentence explains why a person
    // known to the user may still be absent.
    return text({.en = u"Nobody in this conversation matches \"{query}\". You can only mention "
                       u"members of the conversation.",
                 .pl = u"Nikt w tej rozmowie nie pasuje do \"{query}\". Wspomnieć możesz tylko "
                       u"członków rozmowy."},
                {{u"query", query}});
}

QString AppLocalizations::mentionEveryoneNotifies(double count) const
{
    // The number is shown as passed; nobody who muted the conversation is subtracted here, and the
    // sentence mentions them in words instead. Polish changes the noun: 1 osobę, 3 osoby, 5 osób.
    return plural(
        count,
        {.en = {.one = u"Notifies 1 person, but not those who muted the conversation",
                .other = u"Notifies {count} people, but not those who muted the conversation"},
         .pl = {.one = u"Powiadamia 1 osobę, ale nie tych, którzy wyciszyli rozmowę",
                .few = u"Powiadamia {count} osoby, ale nie tych, którzy wyciszyli rozmowę",
                .other = u"Powiadamia {count} osób, ale nie tych, którzy wyciszyli rozmowę"}});
}

QString AppLocalizations::mentionChipsLead() const
{
    // Ends in a colon because the people are listed after it as separate elements, so it makes no
    // sense alone.
    return text({.en = u"You will notify:", .pl = u"Powiadomisz:"});
}

QString AppLocalizations::mentionRemove(const QString &label) const
{
    // The label identifies which entry is removed, which keeps several remove buttons
    // distinguishable.
    return text({.en = u"Remove mention: {label}", .pl = u"Usuń wzmiankę: {label}"},
                {{u"label", label}});
}

} // namespace halvestra
