/*
 * Supplies the English and Polish wording for choosing people in chat: the people picker, the
 * sheet that starts a conversation and the screen that creates a group. Most sentences go through
 * text(), with values tied to their marks by name. The button that creates a group uses plural(),
 * because its noun changes with the number. Nothing is stored or checked here, so counts and
 * limits come from the caller on each call.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The people picker.

QString AppLocalizations::chatPeopleSearchHint() const
{
    return text({.en = u"Search for a person or number", .pl = u"Szukaj osoby lub numeru"});
}

QString AppLocalizations::chatPeopleOffline() const
{
    return text({.en = u"No connection to the PBX. Try again when it returns.",
                 .pl = u"Brak połączenia z centralą. Spróbuj ponownie, gdy połączenie wróci."});
}

// For a list that could not be read. An empty search result and a company with nobody else to
// write to have their own sentences in chatPeopleNoResults() and chatPeopleNobody().
QString AppLocalizations::chatPeopleUnreadable() const
{
    return text({.en = u"Could not read the list.", .pl = u"Nie udało się odczytać listy."});
}

QString AppLocalizations::chatPeopleTryAgain() const
{
    return text({.en = u"Try again", .pl = u"Spróbuj ponownie"});
}

QString AppLocalizations::chatPeopleNoResults() const
{
    return text({.en = u"No results.", .pl = u"Brak wyników."});
}

QString AppLocalizations::chatPeopleNobody() const
{
    return text({.en = u"There is no one else you can write to yet.",
                 .pl = u"Nie ma jeszcze innych osób, do których można napisać."});
}

QString AppLocalizations::chatPeopleNumber(const QString &number) const
{
    return text({.en = u"Number {number}", .pl = u"Numer {number}"}, {{u"number", number}});
}

QString AppLocalizations::chatPeopleClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

// The new conversation sheet.

QString AppLocalizations::chatNewConversationTitle() const
{
    return text({.en = u"New conversation", .pl = u"Nowa rozmowa"});
}

// Polish names the first name and surname separately, since "nazwisko" alone would mean only the
// surname.
QString AppLocalizations::chatNewConversationHint() const
{
    return text({.en = u"Name or number", .pl = u"Imię, nazwisko albo numer"});
}

QString AppLocalizations::chatNewGroup() const
{
    return text({.en = u"New group", .pl = u"Nowa grupa"});
}

QString AppLocalizations::chatNewGroupDetail() const
{
    return text({.en = u"A few people from your team in one conversation",
                 .pl = u"Kilka osób z zespołu w jednej rozmowie"});
}

// Tells the user why a client found in Contacts does not turn up in this search.
QString AppLocalizations::chatNewConversationFooter() const
{
    return text({.en = u"You write with people from your company. Clients from Contacts are not "
                       u"on chat.",
                 .pl = u"Piszesz z osobami z firmy. Klientów z Kontaktów nie ma na czacie."});
}

// The new group screen.

QString AppLocalizations::chatGroupName() const
{
    return text({.en = u"Group name", .pl = u"Nazwa grupy"});
}

QString AppLocalizations::chatGroupNameHint() const
{
    return text({.en = u"For example: Sales team", .pl = u"Na przykład: Zespół sprzedaży"});
}

QString AppLocalizations::chatGroupSearchHint() const
{
    return text({.en = u"Search people", .pl = u"Szukaj osób"});
}

// The number stands after a colon, so the sentence is correct for 0, 1 or 5 without plural forms.
QString AppLocalizations::chatGroupChosen(qint64 count) const
{
    return text({.en = u"Chosen people: {count}", .pl = u"Wybrane osoby: {count}"},
                {{u"count", QString::number(count)}});
}

QString AppLocalizations::chatGroupTeam() const
{
    return text({.en = u"Team", .pl = u"Zespół"});
}

QString AppLocalizations::chatGroupChoose() const
{
    return text({.en = u"Choose people", .pl = u"Wybierz osoby"});
}

// After "z" Polish uses "osobami" for each number but 1, so few, many and other hold the same
// text: 3 and 5 give "z 3 osobami" and "z 5 osobami". Only 1 takes "osobą".
QString AppLocalizations::chatGroupCreate(double count) const
{
    return plural(count, {.en = {.one = u"Create group with 1 person",
                                 .other = u"Create group with {count} people"},
                          .pl = {.one = u"Utwórz grupę z 1 osobą",
                                 .few = u"Utwórz grupę z {count} osobami",
                                 .many = u"Utwórz grupę z {count} osobami",
                                 .other = u"Utwórz grupę z {count} osobami"}});
}

// The limit is passed in, unlike the fixed 5 in the forwarding texts, so a new limit needs no new
// wording. The noun is fixed in the plural, which suits a limit of 5 or more in both languages.
QString AppLocalizations::chatGroupLimit(qint64 limit) const
{
    return text({.en = u"A group can have at most {limit} people.",
                 .pl = u"Grupa może liczyć najwyżej {limit} osób."},
                {{u"limit", QString::number(limit)}});
}

// The colon keeps the name unchanged in Polish, as in chatDetailsRemoveTitle().
QString AppLocalizations::chatGroupRemoveChosen(const QString &name) const
{
    return text({.en = u"Remove from chosen: {name}", .pl = u"Usuń z wybranych: {name}"},
                {{u"name", name}});
}

} // namespace halvestra
