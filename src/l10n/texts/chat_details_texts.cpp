/*
 * Supplies the English and Polish wording for the details of one conversation: its name,
 * notification level, member list, and the questions asked before leaving a group or removing
 * someone. Simple sentences go through text(), and the member count goes through plural() for the
 * sake of its Polish forms. The notification texts come in pairs, a short label and a sentence
 * that explains it, so a change to what a level does touches both, along with the notes on muting.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The conversation details screen.

QString AppLocalizations::chatDetailsBack() const
{
    // The label is the place the user goes back to, not the word "Back".
    return text({.en = u"Conversation", .pl = u"Rozmowa"});
}

QString AppLocalizations::chatDetailsClose() const
{
    return text({.en = u"Close details", .pl = u"Zamknij szczegóły"});
}

// The count is already a double, as plural() takes it. In Polish 2 gives "2 osoby" and 5 gives "5
// osób"; the other form serves fractions, which whole counts do not reach.
QString AppLocalizations::chatDetailsMembers(double count) const
{
    return plural(count, {.en = {.one = u"1 person", .other = u"{count} people"},
                          .pl = {.one = u"1 osoba",
                                 .few = u"{count} osoby",
                                 .many = u"{count} osób",
                                 .other = u"{count} osób"}});
}

QString AppLocalizations::chatDetailsRename() const
{
    return text({.en = u"Rename group", .pl = u"Zmień nazwę grupy"});
}

QString AppLocalizations::chatDetailsSave() const
{
    return text({.en = u"Save", .pl = u"Zapisz"});
}

QString AppLocalizations::chatDetailsCancel() const
{
    return text({.en = u"Cancel", .pl = u"Anuluj"});
}

QString AppLocalizations::chatDetailsCall() const
{
    return text({.en = u"Call", .pl = u"Zadzwoń"});
}

// The rest is put after the colon as it is, so it has to come in the same language as the label.
QString AppLocalizations::chatDetailsNotifications(const QString &rest) const
{
    return text({.en = u"Notifications: {rest}", .pl = u"Powiadomienia: {rest}"},
                {{u"rest", rest}});
}

QString AppLocalizations::chatNotifyAll() const
{
    return text({.en = u"All messages", .pl = u"Wszystkie wiadomości"});
}

QString AppLocalizations::chatNotifyMentions() const
{
    return text({.en = u"Only mentions of me", .pl = u"Tylko wzmianki o mnie"});
}

QString AppLocalizations::chatNotifyNone() const
{
    return text({.en = u"Nothing", .pl = u"Nic"});
}

QString AppLocalizations::chatNotifyAllDetail() const
{
    return text({.en = u"A notification for every new message.",
                 .pl = u"Powiadomienie o każdej nowej wiadomości."});
}

// Describes a mute with one exception, a mention by name; chatNotifyNoneDetail() describes the
// level without that exception.
QString AppLocalizations::chatNotifyMentionsDetail() const
{
    return text({.en = u"The conversation is muted. Only a mention of your name notifies you.",
                 .pl = u"Rozmowa wyciszona. Powiadomi Cię tylko wzmianka z Twoim imieniem."});
}

// Only notifications stop at this level. The text promises that the count in the list goes on, so
// the two must stay separate.
QString AppLocalizations::chatNotifyNoneDetail() const
{
    return text({.en = u"No notifications, mentions included. The count in the list stays.",
                 .pl = u"Bez powiadomień, także o wzmiankach. Licznik na liście zostaje."});
}

QString AppLocalizations::chatDetailsLevelSubtitle() const
{
    return text({.en = u"This only affects you. Others do not know you mute the conversation.",
                 .pl = u"Dotyczy tylko Ciebie. Inni nie wiedzą, że wyciszasz rozmowę."});
}

// The mention of the whole group is itself translated, @everyone in English and @wszyscy in
// Polish, so each text should name the form its readers type.
QString AppLocalizations::chatDetailsLevelFootnote() const
{
    return text(
        {.en = u"@everyone does not break through a mute. Only a mention of your name notifies "
               u"you.",
         .pl = u"@wszyscy nie przebija wyciszenia. Powiadamia tylko wzmianka z Twoim imieniem."});
}

QString AppLocalizations::chatDetailsLeave() const
{
    return text({.en = u"Leave group", .pl = u"Opuść grupę"});
}

QString AppLocalizations::chatDetailsLeaveTitle() const
{
    return text({.en = u"Leave this group?", .pl = u"Opuścić tę grupę?"});
}

// Names what is lost and that the user cannot come back alone, because this is the body under the
// question in chatDetailsLeaveTitle().
QString AppLocalizations::chatDetailsLeaveBody() const
{
    return text({.en = u"You will no longer see this conversation or the group's files. You can "
                       u"only return if someone adds you again.",
                 .pl = u"Przestaniesz widzieć tę rozmowę i pliki grupy. Wrócić możesz tylko, gdy "
                       u"ktoś doda Cię ponownie."});
}

// In Polish the name stands after a colon, since "usunąć" would otherwise call for a changed
// ending. "Usunąć z grupy: Anna?" works with the name as given.
QString AppLocalizations::chatDetailsRemoveTitle(const QString &name) const
{
    return text({.en = u"Remove {name} from the group?", .pl = u"Usunąć z grupy: {name}?"},
                {{u"name", name}});
}

QString AppLocalizations::chatDetailsRemoveBody() const
{
    return text({.en = u"This person will no longer see the conversation or the group's files.",
                 .pl = u"Ta osoba przestanie widzieć rozmowę i pliki grupy."});
}

QString AppLocalizations::chatDetailsRemove() const
{
    return text({.en = u"Remove from group", .pl = u"Usuń z grupy"});
}

// The members and the add-member sheet.

QString AppLocalizations::chatMembers() const
{
    return text({.en = u"Members", .pl = u"Członkowie"});
}

QString AppLocalizations::chatMembersUnreadable() const
{
    return text(
        {.en = u"Could not read the list of people.", .pl = u"Nie udało się odczytać listy osób."});
}

QString AppLocalizations::chatMembersAdd() const
{
    return text({.en = u"Add person", .pl = u"Dodaj osobę"});
}

// Marks the user's own row; the Polish "Ty" has a capital letter, as is polite in writing to
// someone.
QString AppLocalizations::chatMembersYou(const QString &name) const
{
    return text({.en = u"{name} (you)", .pl = u"{name} (Ty)"}, {{u"name", name}});
}

QString AppLocalizations::chatMembersOwner() const
{
    return text({.en = u"Owner", .pl = u"Właściciel"});
}

} // namespace halvestra
