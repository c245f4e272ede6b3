/*
 * Supplies the English and Polish wording for colleague presence, the contacts screen and the
 * contacts saved on the phone. Each method hands both wordings to text() and returns its QString;
 * none calls or depends on another method here, so they can be used in any order. Where a sentence
 * carries a name or number, the template holds a marker in braces and a second argument pairs that
 * marker with its value. Marker names are keys, not prose: they stay the same in both languages
 * and in the pair, so a translated or mistyped one would no longer match.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// Presence of a colleague.

QString AppLocalizations::presenceAvailable() const
{
    // English comes before Polish because C++ requires designated initializers in declaration
    // order; swapping the two would not compile. The u prefix gives UTF-16 literals, the encoding
    // QString holds, so the Polish letters do not depend on an 8-bit code page.
    return text({.en = u"Available", .pl = u"Dostępny"});
}

QString AppLocalizations::presenceRinging() const
{
    return text({.en = u"Ringing", .pl = u"Dzwoni"});
}

QString AppLocalizations::presenceOnCall() const
{
    return text({.en = u"On a call", .pl = u"W rozmowie"});
}

QString AppLocalizations::presenceOnBreak() const
{
    return text({.en = u"On a break", .pl = u"Przerwa"});
}

QString AppLocalizations::presenceDoNotDisturb() const
{
    return text({.en = u"Do not disturb", .pl = u"Nie przeszkadzać"});
}

// States a known condition of the colleague. When the status itself is not known,
// presenceUnknown() has the fitting words, so the two should not be merged.
QString AppLocalizations::presenceUnavailable() const
{
    return text({.en = u"Unavailable", .pl = u"Niedostępny"});
}

QString AppLocalizations::presenceUnknown() const
{
    return text({.en = u"Status unknown", .pl = u"Stan nieznany"});
}

// The parentheses belong to the translation, so a caller that puts this next to a name should not
// add its own.
QString AppLocalizations::teamYou() const
{
    return text({.en = u"(you)", .pl = u"(Ty)"});
}

// Narrower than presenceOnCall(): the colleague is in the same call as the reader. The Polish is a
// verb phrase about that person, and the capital in "Tobą" is the polite form of address used in
// Polish writing.
QString AppLocalizations::teamOnThisCall() const
{
    return text({.en = u"On this call with you", .pl = u"Rozmawia z Tobą"});
}

// Contacts screen.

QString AppLocalizations::contactsSearchHint() const
{
    return text({.en = u"Search people and companies", .pl = u"Szukaj osób i firm"});
}

QString AppLocalizations::contactsTeam() const
{
    return text({.en = u"Team", .pl = u"Zespół"});
}

QString AppLocalizations::contactsClients() const
{
    return text({.en = u"Clients", .pl = u"Klienci"});
}

QString AppLocalizations::contactsPhone() const
{
    return text({.en = u"Phone", .pl = u"Telefon"});
}

// Ties the team list to internal numbers: a person without one is not expected there. An empty
// list and a search with no match are different situations, and contactsNoResults() words the
// second.
QString AppLocalizations::contactsTeamEmpty() const
{
    return text({.en = u"There is nobody with an internal number yet.",
                 .pl = u"Nie ma jeszcze osób z numerem wewnętrznym."});
}

QString AppLocalizations::contactsNoResults() const
{
    return text({.en = u"No results.", .pl = u"Brak wyników."});
}

// The Polish puts a colon before the name so that it can stay in its basic form. Without the
// colon, "Zadzwoń do" would need the name in the genitive, which a template cannot produce. With
// the name "Biuro" the results read "Call Biuro" and "Zadzwoń do: Biuro".
QString AppLocalizations::contactsCall(const QString &name) const
{
    return text({.en = u"Call {name}", .pl = u"Zadzwoń do: {name}"}, {{u"name", name}});
}

QString AppLocalizations::contactsMessage(const QString &name) const
{
    return text({.en = u"Message {name}", .pl = u"Napisz do: {name}"}, {{u"name", name}});
}

QString AppLocalizations::contactsListUnreadable() const
{
    return text({.en = u"Could not read the list.", .pl = u"Nie udało się odczytać listy."});
}

// Promises that the list refreshes by itself, so it suits only a screen that reloads on
// reconnection. contactsListUnreadable() makes no such promise and fits a read that failed for
// another reason.
QString AppLocalizations::contactsListOffline() const
{
    return text(
        {.en = u"No connection to the PBX. The list refreshes by itself when the connection is "
               u"back.",
         .pl = u"Brak połączenia z centralą. Lista odświeży się sama, gdy połączenie wróci."});
}

QString AppLocalizations::contactsClientsIntro() const
{
    return text({.en = u"The company's client book, shared by the team.",
                 .pl = u"Firmowa książka klientów, wspólna dla zespołu."});
}

QString AppLocalizations::contactsClientsEmpty() const
{
    return text({.en = u"The company contact list is empty.",
                 .pl = u"Książka kontaktów firmy jest pusta."});
}

// Stands in for a letter where a contact has none to be filed under. The sign is the same in both
// languages but still goes through text() like the rest.
QString AppLocalizations::contactsNoLetter() const
{
    return text({.en = u"#", .pl = u"#"});
}

// Contacts on the phone.

QString AppLocalizations::phoneContactsTitle() const
{
    return text({.en = u"Contacts on this phone", .pl = u"Kontakty z telefonu"});
}

QString AppLocalizations::phoneContactsLead() const
{
    return text({.en = u"Call a customer from the contacts saved on this phone.",
                 .pl = u"Zadzwoń do klienta z kontaktów zapisanych w tym telefonie."});
}

// Tells the user which number the customer will see. phoneContactsCompanyNumberNote() repeats the
// same statement in short form, so a change in how calls are presented affects both texts.
QString AppLocalizations::phoneContactsThroughPbx() const
{
    return text({.en = u"The call goes through the PBX, so the customer sees the company number, "
                       u"not your private one.",
                 .pl = u"Rozmowa idzie przez centralę, więc klient zobaczy numer firmy, a nie "
                       u"Twój prywatny numer."});
}

// This is a privacy statement to the user. It stays true only while the contacts feature sends the
// PBX nothing but the dialed number, so a change to what is sent must change this text too.
QString AppLocalizations::phoneContactsStayOnPhone() const
{
    return text({.en = u"Contacts stay on this phone. The PBX only receives the number you call.",
                 .pl = u"Kontakty zostają w telefonie. Centrala dostaje tylko numer, pod który "
                       u"dzwonisz."});
}

// Reports a refusal and gives no next step. phoneContactsBlocked() covers access that is switched
// off and sends the user to the phone settings, which is where phoneContactsOpenSettings()
// supplies a matching label.
QString AppLocalizations::phoneContactsDenied() const
{
    return text({.en = u"Access to contacts was not granted.",
                 .pl = u"Nie udzielono dostępu do kontaktów."});
}

QString AppLocalizations::phoneContactsBlocked() const
{
    return text({.en = u"Access to contacts is turned off. Turn it on for Halvestra in the phone "
                       u"settings.",
                 .pl = u"Dostęp do kontaktów jest wyłączony. Włącz go dla Halvestra w "
                       u"ustawieniach telefonu."});
}

QString AppLocalizations::phoneContactsOpenSettings() const
{
    return text({.en = u"Open Settings", .pl = u"Otwórz ustawienia"});
}

QString AppLocalizations::phoneContactsShow() const
{
    return text({.en = u"Show contacts", .pl = u"Pokaż kontakty"});
}

QString AppLocalizations::phoneContactsUnreadable() const
{
    return text({.en = u"Could not read the contacts on this phone.",
                 .pl = u"Nie udało się odczytać kontaktów z telefonu."});
}

QString AppLocalizations::phoneContactsEmptyTitle() const
{
    return text({.en = u"No contacts with a number", .pl = u"Brak kontaktów z numerem"});
}

// The condition is a callable number, not an empty address book: a phone full of contacts that
// have only e-mail addresses still fits this text.
QString AppLocalizations::phoneContactsEmptyBody() const
{
    return text({.en = u"This phone has no contacts with a number that can be called.",
                 .pl = u"W tym telefonie nie ma kontaktów z numerem, pod który można zadzwonić."});
}

QString AppLocalizations::phoneContactsOutboundOffTitle() const
{
    return text(
        {.en = u"Calling customers is turned off", .pl = u"Dzwonienie do klientów jest wyłączone"});
}

// Explains the limit and who can lift it: without an operator account only internal numbers
// connect. Adjacent literals are joined by the compiler with nothing between them, so the space
// before each closing quote is needed; without it the English would read "numbersonly".
QString AppLocalizations::phoneContactsOutboundOffBody() const
{
    return text({.en = u"The PBX has no operator account yet, so it connects internal numbers "
                       u"only. Ask your administrator to add an operator in the PBX panel.",
                 .pl = u"Centrala nie ma jeszcze konta operatora, więc łączy tylko numery "
                       u"wewnętrzne. Poproś administratora o dodanie operatora w panelu "
                       u"centrali."});
}

// For access granted to a part of the contacts. The list works but may look incomplete, so the
// text names the reason and the place to change it.
QString AppLocalizations::phoneContactsLimited() const
{
    return text({.en = u"You see only the contacts shared with the app. You can change this in "
                       u"the phone settings.",
                 .pl = u"Widzisz tylko kontakty udostępnione aplikacji. Możesz to zmienić w "
                       u"ustawieniach telefonu."});
}

QString AppLocalizations::phoneKindMobile() const
{
    return text({.en = u"Mobile", .pl = u"Komórka"});
}

QString AppLocalizations::phoneKindWork() const
{
    return text({.en = u"Work", .pl = u"Praca"});
}

QString AppLocalizations::phoneKindHome() const
{
    return text({.en = u"Home", .pl = u"Dom"});
}

QString AppLocalizations::phoneKindOther() const
{
    return text({.en = u"Other", .pl = u"Inny"});
}

// Both languages share one layout, a label, a comma and the number, so the label must arrive
// already translated. With "Mobile" and "204" the result is "Mobile, 204". Both parameters are
// strings, so swapped arguments would still compile.
QString AppLocalizations::phoneContactChoice(const QString &label, const QString &number) const
{
    return text({.en = u"{label}, {number}", .pl = u"{label}, {number}"},
                {{u"label", label}, {u"number", number}});
}

QString AppLocalizations::phoneContactsCompanyNumberNote() const
{
    return text(
        {.en = u"The customer sees the company number.", .pl = u"Klient zobaczy numer firmy."});
}

// Invites another try because the PBX could not be reached. In phoneContactsNotAllowed() the PBX
// has refused this pair of numbers, so that text does not suggest repeating the call.
QString AppLocalizations::phoneContactsPbxUnreachable() const
{
    return text({.en = u"Could not reach the PBX. Try again.",
                 .pl = u"Nie udało się połączyć z centralą. Spróbuj ponownie."});
}

QString AppLocalizations::phoneContactsNotAllowed() const
{
    return text({.en = u"The PBX does not allow calls from your number to this number.",
                 .pl = u"Centrala nie pozwala dzwonić z Twojego numeru pod ten numer."});
}

// Heads the case explained by phoneContactsHandsetBody(): the company PBX does not connect
// emergency numbers, so the call has to be made as an ordinary one from the phone.
QString AppLocalizations::phoneContactsHandsetTitle(const QString &number) const
{
    return text({.en = u"Call {number} over the mobile network",
                 .pl = u"Zadzwoń na {number} przez sieć komórkową"},
                {{u"number", number}});
}

QString AppLocalizations::phoneContactsHandsetBody() const
{
    return text({.en = u"The company PBX does not connect emergency numbers. Open the contact card "
                       u"on your phone and make an ordinary call.",
                 .pl = u"Centrala firmy nie łączy numerów alarmowych. Otwórz kartę kontaktu w "
                       u"telefonie i zadzwoń zwykłym połączeniem."});
}

QString AppLocalizations::phoneContactsOpenCard() const
{
    return text({.en = u"Open contact card", .pl = u"Otwórz kartę kontaktu"});
}

// Last resort when the contact card cannot be opened. It must still leave the user a way to call,
// hence the advice to dial in the Phone app.
QString AppLocalizations::phoneContactsCardFailed() const
{
    return text({.en = u"Could not open the contact. Dial the number in the Phone app.",
                 .pl = u"Nie udało się otworzyć kontaktu. Wybierz numer w aplikacji Telefon."});
}

} // namespace halvestra
