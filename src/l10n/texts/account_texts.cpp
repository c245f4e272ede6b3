/*
 * Holds the English and Polish wording for availability, the devices on a number, the app language
 * and signing out. Each method hands both versions to text(), and a method with variable parts
 * adds a list that pairs a placeholder name with its argument. The name in braces must be spelled
 * alike in both sentences and in that list. Long sentences are split into adjacent literals that
 * the compiler joins, so the space at a break belongs to the sentence and must stay.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::availabilityAvailable() const
{
    return text({.en = u"Available", .pl = u"Dostępny"});
}

QString AppLocalizations::availabilityBreak() const
{
    return text({.en = u"Break", .pl = u"Przerwa"});
}

// The Polish word is the negation of the one in availabilityAvailable, so the two read as a pair;
// change them together.
QString AppLocalizations::availabilityOffline() const
{
    return text({.en = u"Offline", .pl = u"Niedostępny"});
}

QString AppLocalizations::availabilityAvailableDetail() const
{
    return text({.en = u"You can talk and reply.", .pl = u"Możesz rozmawiać i odpisywać."});
}

QString AppLocalizations::availabilityBreakDetail() const
{
    return text({.en = u"Your team knows you will be back soon.",
                 .pl = u"Zespół wie, że wrócisz za chwilę."});
}

QString AppLocalizations::availabilityOfflineDetail() const
{
    return text(
        {.en = u"Your team sees that you are away.", .pl = u"Zespół widzi, że teraz Cię nie ma."});
}

QString AppLocalizations::availabilityTitle() const
{
    return text({.en = u"Availability", .pl = u"Dostępność"});
}

// "Kontaktach" is an inflected form, so the plain Polish label for Contacts could not simply be
// inserted here.
QString AppLocalizations::availabilitySubtitle() const
{
    return text({.en = u"This is how your team sees you in Contacts and in chat.",
                 .pl = u"Tak widzi Cię zespół w Kontaktach i na czacie."});
}

// Quotes the state's name as plain text, "On a call" or "W rozmowie". If that state is renamed
// where it is shown, this sentence has to follow.
QString AppLocalizations::availabilityFootnote() const
{
    return text({.en = u"While you are on a call, your team sees On a call. It sets itself.",
                 .pl = u"Gdy rozmawiasz przez telefon, zespół widzi stan W rozmowie. Ustawia się "
                       u"sam."});
}

QString AppLocalizations::deviceConfirm() const
{
    return text({.en = u"Confirm", .pl = u"Potwierdź"});
}

QString AppLocalizations::deviceDisconnect() const
{
    return text({.en = u"Disconnect", .pl = u"Odłącz"});
}

// The name goes in as given, with the question mark supplied by the text: "Laptop" makes
// "Disconnect Laptop?" and "Odłączyć Laptop?".
QString AppLocalizations::deviceDisconnectQuestion(const QString &name) const
{
    return text({.en = u"Disconnect {name}?", .pl = u"Odłączyć {name}?"}, {{u"name", name}});
}

// Speaks of the device as "it" and has no placeholder, so it needs a text beside it that names the
// device, such as deviceDisconnectQuestion.
QString AppLocalizations::deviceDisconnectBody() const
{
    return text({.en = u"It will stop receiving calls for this number and lose access to chat and "
                       u"files. To use it again, pair it again.",
                 .pl = u"Przestanie odbierać połączenia na tym numerze i straci dostęp do czatu i "
                       u"plików. Aby znów go użyć, trzeba go sparować ponownie."});
}

// The impersonal "Odłączono" needs no agreement with the gender of the name, which can be
// anything. deviceConfirmed uses "Potwierdzono" in the same way.
QString AppLocalizations::deviceDisconnected(const QString &name) const
{
    return text({.en = u"{name} is disconnected.", .pl = u"Odłączono {name}."}, {{u"name", name}});
}

QString AppLocalizations::deviceConfirmed(const QString &name) const
{
    return text({.en = u"{name} is confirmed. It now sees all messages and files.",
                 .pl = u"Potwierdzono {name}. Widzi teraz wszystkie wiadomości i pliki."},
                {{u"name", name}});
}

// Tells the user that the list has been refreshed, so the caller has to reload the devices for the
// sentence to be true.
QString AppLocalizations::deviceNotFound() const
{
    return text({.en = u"This device is no longer on this number. The list of phones and "
                       u"computers has been refreshed.",
                 .pl = u"Tego urządzenia nie ma już przy tym numerze. Lista telefonów i "
                       u"komputerów została odświeżona."});
}

QString AppLocalizations::deviceWaitingForConfirmation(const QString &name) const
{
    return text(
        {.en = u"{name} is waiting for confirmation", .pl = u"{name} czeka na potwierdzenie"},
        {{u"name", name}});
}

// The number is text, not an integer, so a leading zero or plus sign is kept: "012" stays "012".
QString AppLocalizations::deviceNewOnNumber(const QString &number) const
{
    return text({.en = u"New phone or computer on number {number}",
                 .pl = u"Nowy telefon lub komputer przy numerze {number}"},
                {{u"number", number}});
}

// For a device whose date of adding is not known. "Until then" points back to a confirmation, so
// this cannot stand alone; it has to follow a text that asks for one.
QString AppLocalizations::devicePendingUndated() const
{
    return text({.en = u"Until then it sees chat and files only from the moment it connected.",
                 .pl = u"Do tego czasu widzi czat i pliki tylko od chwili połączenia."});
}

// The moment sits in mid-sentence, so it should start in lower case: the "today at 14:30" that
// formatMoment gives makes "Added today at 14:30." The capital "Yesterday" of formatListTime would
// look wrong here. "Dodany" is masculine, in agreement with both "telefon" and "komputer".
QString AppLocalizations::devicePendingAdded(const QString &moment) const
{
    return text({.en = u"Added {moment}. Until then it sees chat and files only from the moment "
                       u"it connected.",
                 .pl = u"Dodany {moment}. Do tego czasu widzi czat i pliki tylko od chwili "
                       u"połączenia."},
                {{u"moment", moment}});
}

QString AppLocalizations::devicePendingAsk(const QString &name) const
{
    return text({.en = u"{name}. If it is your phone or computer, confirm it.",
                 .pl = u"{name}. Jeśli to Twój telefon lub komputer, potwierdź go."},
                {{u"name", name}});
}

// The dated twin of devicePendingAsk. Both values are passed by name, so a translation can put
// them in another order without a change to the list.
QString AppLocalizations::devicePendingAskAdded(const QString &name, const QString &moment) const
{
    return text({.en = u"{name}, added {moment}. If it is your phone or computer, confirm it.",
                 .pl = u"{name}, dodany {moment}. Jeśli to Twój telefon lub komputer, potwierdź "
                       u"go."},
                {{u"name", name}, {u"moment", moment}});
}

QString AppLocalizations::accountNumber(const QString &number) const
{
    return text({.en = u"Number {number}", .pl = u"Numer {number}"}, {{u"number", number}});
}

QString AppLocalizations::accountClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::accountLanguage() const
{
    return text({.en = u"Language", .pl = u"Język"});
}

QString AppLocalizations::accountAppLanguage() const
{
    return text({.en = u"App language", .pl = u"Język aplikacji"});
}

QString AppLocalizations::accountLanguageFootnote() const
{
    return text({.en = u"Changes only the app's text. The language of the PBX voice prompts is "
                       u"set by your administrator.",
                 .pl = u"Zmienia tylko napisy w aplikacji. Język komunikatów głosowych centrali "
                       u"ustawia administrator."});
}

// Takes the language as a word already in the interface language. accountLanguageNowPolish and
// accountLanguageNowEnglish supply such words, giving "Now: Polish" or "Teraz: polski".
QString AppLocalizations::accountLanguageNow(const QString &language) const
{
    return text({.en = u"Now: {language}", .pl = u"Teraz: {language}"}, {{u"language", language}});
}

// Lower case in Polish, where names of languages are not capitalised within a sentence.
QString AppLocalizations::accountLanguageNowPolish() const
{
    return text({.en = u"Polish", .pl = u"polski"});
}

QString AppLocalizations::accountLanguageNowEnglish() const
{
    return text({.en = u"English", .pl = u"angielski"});
}

QString AppLocalizations::accountLanguagePolishDetail() const
{
    return text({.en = u"Polish", .pl = u""});
}

QString AppLocalizations::accountLanguageEnglishDetail() const
{
    return text({.en = u"", .pl = u"Angielski"});
}

QString AppLocalizations::accountAvailabilityFailed() const
{
    return text(
        {.en = u"Could not change availability.", .pl = u"Nie udało się zmienić dostępności."});
}

QString AppLocalizations::accountDevicesHeading() const
{
    return text({.en = u"Phones and computers", .pl = u"Telefony i komputery"});
}

// The caller chooses between the computer and phone wordings; nothing in these methods looks at
// the running system. The same holds for the pairs of disconnect labels and questions below.
QString AppLocalizations::accountThisComputer() const
{
    return text({.en = u"This computer", .pl = u"Ten komputer"});
}

QString AppLocalizations::accountThisPhone() const
{
    return text({.en = u"This phone", .pl = u"Ten telefon"});
}

QString AppLocalizations::accountActiveNow(const QString &version) const
{
    return text({.en = u"Active now, version {version}", .pl = u"Aktywny teraz, wersja {version}"},
                {{u"version", version}});
}

// Differs from accountFullLastSeen just in the access level, so the caller has to know that level
// before it picks a text.
QString AppLocalizations::accountLimitedLastSeen(const QString &moment) const
{
    return text({.en = u"Limited access, last seen {moment}",
                 .pl = u"Ograniczony dostęp, ostatnio {moment}"},
                {{u"moment", moment}});
}

QString AppLocalizations::accountFullLastSeen(const QString &moment) const
{
    return text(
        {.en = u"Full access, last seen {moment}", .pl = u"Pełny dostęp, ostatnio {moment}"},
        {{u"moment", moment}});
}

// "od" takes the genitive, so a date with a full month such as "5 marca" reads correctly after it.
// accountContentSincePairing says the same without a date.
QString AppLocalizations::accountContentFrom(const QString &moment) const
{
    return text({.en = u"Chat and files from {moment}", .pl = u"Czat i pliki od {moment}"},
                {{u"moment", moment}});
}

QString AppLocalizations::accountContentSincePairing() const
{
    return text({.en = u"Chat and files since pairing", .pl = u"Czat i pliki od parowania"});
}

QString AppLocalizations::accountDisconnectThisComputer() const
{
    return text({.en = u"Disconnect this computer", .pl = u"Odłącz ten komputer"});
}

QString AppLocalizations::accountDisconnectThisPhone() const
{
    return text({.en = u"Disconnect this phone", .pl = u"Odłącz ten telefon"});
}

QString AppLocalizations::accountSignOut() const
{
    return text({.en = u"Sign out", .pl = u"Wyloguj się"});
}

QString AppLocalizations::accountDisconnectComputerQuestion() const
{
    return text({.en = u"Disconnect this computer?", .pl = u"Odłączyć ten komputer?"});
}

QString AppLocalizations::accountDisconnectComputerBody() const
{
    return text({.en = u"This computer will stop taking calls on this number. To use it again, "
                       u"pair it again.",
                 .pl = u"Ten komputer przestanie odbierać połączenia na tym numerze. Aby użyć go "
                       u"ponownie, sparuj go jeszcze raz."});
}

QString AppLocalizations::accountDisconnectPhoneQuestion() const
{
    return text({.en = u"Disconnect this phone?", .pl = u"Odłączyć ten telefon?"});
}

// The phone's warning is split into single sentences, this one and the three methods after it,
// while the computer has one body text. Only the sentence about ringing needs a value.
QString AppLocalizations::accountDisconnectPhoneBody() const
{
    return text({.en = u"This cannot be undone from this phone.",
                 .pl = u"Tego nie da się cofnąć z tego telefonu."});
}

// The number is inserted once; the second sentence refers back to it, so the two belong together.
QString AppLocalizations::accountDisconnectPhoneRinging(const QString &number) const
{
    return text({.en = u"The phone stops ringing as number {number}. The number's other devices "
                       u"keep working.",
                 .pl = u"Telefon przestanie dzwonić jako numer {number}. Pozostałe urządzenia "
                       u"numeru działają dalej."},
                {{u"number", number}});
}

QString AppLocalizations::accountDisconnectPhoneContent() const
{
    return text({.en = u"Chat and files disappear from this phone. They stay on the company PBX.",
                 .pl = u"Czat i pliki znikną z tego telefonu. Zostają w centrali firmy."});
}

QString AppLocalizations::accountDisconnectPhoneNewCode() const
{
    return text({.en = u"To connect it again, a new QR code is needed.",
                 .pl = u"Aby połączyć go ponownie, potrzebny będzie nowy kod QR."});
}

QString AppLocalizations::desktopAccountDevicesOn(const QString &number) const
{
    return text({.en = u"Devices on number {number}", .pl = u"Urządzenia przy numerze {number}"},
                {{u"number", number}});
}

// Offers both ways out, unlike devicePendingAsk, which only asks to confirm. Its verbs match the
// labels from deviceConfirm and deviceDisconnect, so a reader can find the buttons; change them
// together.
QString AppLocalizations::desktopAccountPendingAsk(const QString &name) const
{
    return text({.en = u"{name} was added to your number. If it is your phone or computer, "
                       u"confirm it. If not, disconnect it.",
                 .pl = u"Do Twojego numeru dodano {name}. Jeśli to Twój telefon lub komputer, "
                       u"potwierdź go. Jeśli nie, odłącz go."},
                {{u"name", name}});
}

// "That moment" is the inserted one, so the second sentence loses its meaning without the first.
QString AppLocalizations::desktopAccountPendingAdded(const QString &moment) const
{
    return text({.en = u"Added {moment}. Until confirmed it sees chat and files only from that "
                       u"moment.",
                 .pl = u"Dodany {moment}. Do potwierdzenia widzi czat i pliki tylko od tej "
                       u"chwili."},
                {{u"moment", moment}});
}

// Expects a phrase that starts in lower case, such as the result of desktopAccountActive: "today
// at 14:30" becomes "active today at 14:30", then "Full access, active today at 14:30".
QString AppLocalizations::desktopAccountFullAccess(const QString &seen) const
{
    return text({.en = u"Full access, {seen}", .pl = u"Pełny dostęp, {seen}"}, {{u"seen", seen}});
}

QString AppLocalizations::desktopAccountActive(const QString &when) const
{
    return text({.en = u"active {when}", .pl = u"aktywny {when}"}, {{u"when", when}});
}

} // namespace halvestra
