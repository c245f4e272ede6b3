/*
 * Supplies the English and Polish wording for a phone call from dialing to hanging up: call
 * controls, progress and failure notes, consultation, transfer, adding a person and the dialer.
 * Every method passes both languages to text() and returns the result, so the methods share no
 * state and can be called in any order. Where a sentence holds a value, a pair such as {u"number",
 * number} ties the argument to the {number} mark, and that mark must be spelled the same in the
 * key and in both languages.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::callUnknownNumber() const
{
    return text({.en = u"Unknown number", .pl = u"Nieznany numer"});
}

// The leading space is part of the wording in both languages, because this is a fragment to put
// after other text. For 204 it reads " to number 204"; without the space it would stick to the
// word before it.
QString AppLocalizations::callToNumber(const QString &number) const
{
    return text({.en = u" to number {number}", .pl = u" na numer {number}"}, {{u"number", number}});
}

// The number is a QString, not an integer, so a leading zero or plus sign is not lost on the way
// in.
QString AppLocalizations::callLine(const QString &number) const
{
    return text({.en = u"Line {number}", .pl = u"Linia {number}"}, {{u"number", number}});
}

QString AppLocalizations::callMinimise() const
{
    return text({.en = u"Minimize the call", .pl = u"Zwiń rozmowę"});
}

QString AppLocalizations::callAnswering() const
{
    return text({.en = u"Answering...", .pl = u"Odbieranie..."});
}

// The elapsed time comes in as finished text. Nothing here formats it or keeps it running, so a
// new value needs a new call: "02:15" gives "Connected, 02:15".
QString AppLocalizations::callConnectedFor(const QString &elapsed) const
{
    return text({.en = u"Connected, {elapsed}", .pl = u"Połączono, {elapsed}"},
                {{u"elapsed", elapsed}});
}

QString AppLocalizations::callOnHold() const
{
    return text({.en = u"Call on hold", .pl = u"Rozmowa zawieszona"});
}

QString AppLocalizations::callMicrophoneMuted() const
{
    return text({.en = u"Microphone muted", .pl = u"Mikrofon wyciszony"});
}

// The PBX asks for the PIN by itself during the call, so the hint sends the user to the keypad and
// names the # key that ends the entry.
QString AppLocalizations::callConferencePinHint() const
{
    return text(
        {.en = u"When the PBX asks for the PIN, open the keypad, type it and confirm with #.",
         .pl = u"Gdy centrala poprosi o PIN, otwórz klawiaturę, wpisz go i zatwierdź znakiem #."});
}

QString AppLocalizations::callHideKeypad() const
{
    return text({.en = u"Hide keypad", .pl = u"Ukryj klawiaturę"});
}

QString AppLocalizations::callDecline() const
{
    return text({.en = u"Decline", .pl = u"Odrzuć"});
}

QString AppLocalizations::callAnswer() const
{
    return text({.en = u"Answer", .pl = u"Odbierz"});
}

QString AppLocalizations::callEnd() const
{
    return text({.en = u"End call", .pl = u"Zakończ"});
}

// Names the action, while callMuted() names the state and callUnmute() the way back. Polish has a
// different word for each, so they cannot stand in for one another.
QString AppLocalizations::callMute() const
{
    return text({.en = u"Mute", .pl = u"Wycisz"});
}

QString AppLocalizations::callMuted() const
{
    return text({.en = u"Muted", .pl = u"Wyciszono"});
}

QString AppLocalizations::callUnmute() const
{
    return text({.en = u"Unmute", .pl = u"Wyłącz wyciszenie"});
}

QString AppLocalizations::callSpeaker() const
{
    return text({.en = u"Speaker", .pl = u"Głośnik"});
}

QString AppLocalizations::callSound() const
{
    return text({.en = u"Sound", .pl = u"Dźwięk"});
}

QString AppLocalizations::callKeypad() const
{
    return text({.en = u"Keypad", .pl = u"Klawiatura"});
}

// The action, paired with callResume(); the state of a held call is worded in callOnHold().
QString AppLocalizations::callHold() const
{
    return text({.en = u"Hold", .pl = u"Zawieś"});
}

QString AppLocalizations::callResume() const
{
    return text({.en = u"Resume", .pl = u"Wznów"});
}

QString AppLocalizations::callTransfer() const
{
    return text({.en = u"Transfer", .pl = u"Przekaż"});
}

QString AppLocalizations::callAddPerson() const
{
    return text({.en = u"Add person", .pl = u"Dodaj osobę"});
}

// Tells both the failure and its result, so it is true only when the consultation was not started
// after the failed hold.
QString AppLocalizations::callTransferHoldFailed() const
{
    return text({.en = u"The call could not be held, so the consultation did not start.",
                 .pl = u"Nie udało się zawiesić rozmowy, więc nie zaczęto konsultacji."});
}

// Says that the user is back with the client, so it fits only once that call is the active one
// again.
QString AppLocalizations::callTransferFailed() const
{
    return text({.en = u"The transfer failed. You are back with the client.",
                 .pl = u"Nie udało się przekazać rozmowy. Wracasz do klienta."});
}

QString AppLocalizations::callAddFailed() const
{
    return text({.en = u"Could not add the person.", .pl = u"Nie udało się dodać osoby."});
}

QString AppLocalizations::callConferenceFailed() const
{
    return text({.en = u"Could not merge into a conference.",
                 .pl = u"Nie udało się połączyć w konferencję."});
}

// The caller opens the sentence as its subject, so in Polish a name can stay in its basic form:
// "Anna czeka".
QString AppLocalizations::callIsWaiting(const QString &caller) const
{
    return text({.en = u"{caller} is waiting", .pl = u"{caller} czeka"}, {{u"caller", caller}});
}

QString AppLocalizations::callWaitingForYou() const
{
    return text({.en = u"On hold, waiting for you", .pl = u"Zawieszony, czeka na Ciebie"});
}

QString AppLocalizations::callConsultation() const
{
    return text({.en = u"Consultation", .pl = u"Konsultacja"});
}

// Wording for a transfer still under way; callTransferFailed() covers the one that did not
// succeed.
QString AppLocalizations::callTransferring() const
{
    return text({.en = u"Transferring...", .pl = u"Przekazywanie..."});
}

QString AppLocalizations::callConnectToClient() const
{
    return text({.en = u"Connect to the client", .pl = u"Połącz z klientem"});
}

QString AppLocalizations::callEndConsultation() const
{
    return text({.en = u"End the consultation and return to the caller",
                 .pl = u"Zakończ konsultację i wróć do klienta"});
}

QString AppLocalizations::callMerging() const
{
    return text({.en = u"Merging into a conference...", .pl = u"Łączenie w konferencję..."});
}

// Polish puts a colon before the target where English does not. After a plain verb a Polish name
// would have to change its ending, but after the colon "Dodaję: Anna..." is correct with the name
// as it was given.
QString AppLocalizations::callAdding(const QString &target) const
{
    return text({.en = u"Adding {target}...", .pl = u"Dodaję: {target}..."}, {{u"target", target}});
}

QString AppLocalizations::callStripBack() const
{
    return text({.en = u"Back", .pl = u"Wróć"});
}

// The colon lets the caller's name or number follow unchanged in both languages.
QString AppLocalizations::callStripReturn(const QString &caller) const
{
    return text({.en = u"Return to the call: {caller}", .pl = u"Wróć do rozmowy: {caller}"},
                {{u"caller", caller}});
}

QString AppLocalizations::callSoundDevicesTitle() const
{
    return text({.en = u"Sound and devices", .pl = u"Dźwięk i urządzenia"});
}

QString AppLocalizations::callSoundDevicesClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::transferTitle() const
{
    return text({.en = u"Transfer the call", .pl = u"Przekaż rozmowę"});
}

QString AppLocalizations::transferAddTitle() const
{
    return text({.en = u"Add a person to the call", .pl = u"Dodaj osobę do rozmowy"});
}

// Says more than callSoundDevicesClose(), as it also tells the user that closing leads back to the
// call.
QString AppLocalizations::transferClose() const
{
    return text({.en = u"Close and return to the call", .pl = u"Zamknij i wróć do rozmowy"});
}

// Belongs to adding a person, where the client is not put on hold. The consultation is the
// opposite case, worded in transferWaitFootnote(), so the two must not be swapped.
QString AppLocalizations::transferAddLead() const
{
    return text({.en = u"The call goes on. The new person joins when they answer.",
                 .pl = u"Rozmowa z klientem trwa dalej. Nowa osoba dołączy, gdy odbierze."});
}

QString AppLocalizations::transferCallerOnLine(const QString &caller) const
{
    return text({.en = u"{caller} is still with you on the line.",
                 .pl = u"{caller} nadal jest z Tobą na linii."},
                {{u"caller", caller}});
}

QString AppLocalizations::transferSearchHint() const
{
    return text({.en = u"Person or number", .pl = u"Osoba albo numer"});
}

// Unlike transferSearchHint(), this one says that an external number is accepted.
QString AppLocalizations::transferAddSearchHint() const
{
    return text({.en = u"Person or external number", .pl = u"Osoba albo numer zewnętrzny"});
}

QString AppLocalizations::transferListFailed() const
{
    return text({.en = u"Could not read the list.", .pl = u"Nie udało się odczytać listy."});
}

QString AppLocalizations::transferNumberRow(const QString &number) const
{
    return text({.en = u"Number {number}", .pl = u"Numer {number}"}, {{u"number", number}});
}

// The Polish verbs are in the present and future tense, which do not show gender. A past tense
// would need a separate form for men and for women, and only the name is known here.
QString AppLocalizations::transferBusyNote(const QString &name) const
{
    return text(
        {.en = u"{name} is on a call. They hear a second call and decide whether to answer.",
         .pl = u"{name} rozmawia. Usłyszy drugie połączenie i zdecyduje, czy odebrać."},
        {{u"name", name}});
}

QString AppLocalizations::transferCallAndAdd() const
{
    return text({.en = u"Call and add", .pl = u"Zadzwoń i dodaj"});
}

QString AppLocalizations::transferTalkFirst() const
{
    return text({.en = u"Talk first", .pl = u"Najpierw porozmawiaj"});
}

QString AppLocalizations::transferNow() const
{
    return text({.en = u"Transfer now", .pl = u"Przekaż od razu"});
}

// English uses "they" for one person, while the Polish verb is singular, so the text speaks of a
// single invited person.
QString AppLocalizations::transferAddFootnote() const
{
    return text({.en = u"If they do not answer, the call goes on without them.",
                 .pl = u"Jeśli nie odbierze, rozmowa trwa dalej bez tej osoby."});
}

// Explains why a direct transfer is not offered for a busy number: the call has to be announced
// first, which is the path named by transferTalkFirst().
QString AppLocalizations::transferBusyFootnote() const
{
    return text(
        {.en = u"This number is on a call. Announce the call first to transfer it.",
         .pl = u"Ten numer teraz rozmawia. Rozmowę można przekazać dopiero po zapowiedzi."});
}

QString AppLocalizations::transferWaitFootnote() const
{
    return text({.en = u"The client waits during the consultation.",
                 .pl = u"Klient poczeka podczas konsultacji."});
}

QString AppLocalizations::transferConferenceLabel() const
{
    return text({.en = u"Conference", .pl = u"Konferencja"});
}

QString AppLocalizations::dialerEnterNumber() const
{
    return text({.en = u"Enter a number", .pl = u"Wpisz numer"});
}

// The name comes first and the word for client follows as a label, so the Polish name needs no
// change of ending: "Anna Nowak, klient".
QString AppLocalizations::dialerClientMatch(const QString &name) const
{
    return text({.en = u"{name}, client", .pl = u"{name}, klient"}, {{u"name", name}});
}

QString AppLocalizations::dialerCompanyNumber() const
{
    return text(
        {.en = u"The customer sees the company number", .pl = u"Klient zobaczy numer firmy"});
}

QString AppLocalizations::dialerCall() const
{
    return text({.en = u"Call", .pl = u"Zadzwoń"});
}

QString AppLocalizations::dialerDeleteDigit() const
{
    return text({.en = u"Delete digit", .pl = u"Usuń cyfrę"});
}

} // namespace halvestra
