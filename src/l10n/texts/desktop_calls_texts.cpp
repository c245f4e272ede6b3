/*
 * Supplies the English and Polish wording for handling calls: the incoming call notice, the panel
 * of a running call, the consultation before a transfer, adding a person, and the choice of sound
 * devices. The methods hold no call state. The caller decides which stage the call is in and asks
 * for the matching text, and text() returns it in one language with the placeholders filled.
 * Several texts describe how calls behave, so they stay true only while the call logic works that
 * way.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopCallNoticeTitle() const
{
    return text({.en = u"Incoming call", .pl = u"Połączenie przychodzące"});
}

// The same pair of words is also returned by desktopCardAnswer() and desktopCommandAnswer(). They
// are separate texts, so a new term has to be entered in each.
QString AppLocalizations::desktopCallAnswer() const
{
    return text({.en = u"Answer", .pl = u"Odbierz"});
}

QString AppLocalizations::desktopCallDecline() const
{
    return text({.en = u"Decline", .pl = u"Odrzuć"});
}

QString AppLocalizations::desktopCallUnknownNumber() const
{
    return text({.en = u"Unknown number", .pl = u"Nieznany numer"});
}

QString AppLocalizations::desktopDockLabel() const
{
    return text({.en = u"Call in progress", .pl = u"Rozmowa w toku"});
}

QString AppLocalizations::desktopDockEndCall() const
{
    return text({.en = u"End call", .pl = u"Zakończ"});
}

QString AppLocalizations::desktopDockConnected() const
{
    return text({.en = u"Connected", .pl = u"Połączono"});
}

QString AppLocalizations::desktopDockOnHold() const
{
    return text({.en = u"Call on hold", .pl = u"Rozmowa zawieszona"});
}

QString AppLocalizations::desktopDockMutedStrip() const
{
    return text({.en = u"Muted, the other side cannot hear you",
                 .pl = u"Wyciszono, rozmówca Cię nie słyszy"});
}

// The Polish wording sets the target after a colon. Without it the verb would need the name in the
// accusative, and a name passed in as plain text can't be inflected.
QString AppLocalizations::desktopDockAdding(const QString &target) const
{
    return text({.en = u"Adding {target}...", .pl = u"Dodaję: {target}..."}, {{u"target", target}});
}

QString AppLocalizations::desktopDockMerging() const
{
    return text({.en = u"Merging into a conference...", .pl = u"Łączenie w konferencję..."});
}

QString AppLocalizations::desktopDockCancel() const
{
    return text({.en = u"Cancel", .pl = u"Anuluj"});
}

QString AppLocalizations::desktopDockConsultationTitle() const
{
    return text({.en = u"Consultation before transfer", .pl = u"Konsultacja przed przekazaniem"});
}

QString AppLocalizations::desktopDockConsultRinging() const
{
    return text({.en = u"Ringing...", .pl = u"Dzwoni..."});
}

// The Polish verb is plural and addresses both people in the consultation, while the client is the
// one who can't hear. This fits only the stage after the colleague has answered; before that
// desktopDockConsultRinging() is the matching text.
QString AppLocalizations::desktopDockConsultTalking() const
{
    return text({.en = u"You are talking, the client cannot hear you",
                 .pl = u"Rozmawiacie, klient Was nie słyszy"});
}

QString AppLocalizations::desktopDockConsultTransferring() const
{
    return text({.en = u"Transferring...", .pl = u"Przekazywanie..."});
}

QString AppLocalizations::desktopDockClientWaiting() const
{
    return text({.en = u"Client waiting", .pl = u"Klient czeka"});
}

// The name comes first and stays in its basic form, so it needs no Polish inflection. An empty
// name would leave the text starting with a comma, so the caller needs a fallback such as
// desktopDockClientWaiting().
QString AppLocalizations::desktopDockClientOnHold(const QString &name) const
{
    return text({.en = u"{name}, call on hold", .pl = u"{name}, rozmowa zawieszona"},
                {{u"name", name}});
}

QString AppLocalizations::desktopDockConnectClient() const
{
    return text({.en = u"Connect to the client", .pl = u"Połącz z klientem"});
}

QString AppLocalizations::desktopDockBackToClient() const
{
    return text({.en = u"Back to the client", .pl = u"Wróć do klienta"});
}

// Tells the user what connecting does: the client goes on with the other person and the user drops
// out. This is a transfer, unlike the conference texts, where the user stays in the call.
QString AppLocalizations::desktopDockConsultFooter() const
{
    return text({.en = u"Once connected, the client talks to this person and your line is free.",
                 .pl = u"Po połączeniu klient rozmawia z tą osobą, a Twoja linia jest wolna."});
}

QString AppLocalizations::desktopDockClosePanel() const
{
    return text({.en = u"Close and return to the call", .pl = u"Zamknij i wróć do rozmowy"});
}

QString AppLocalizations::desktopDockKeypad() const
{
    return text({.en = u"Keypad", .pl = u"Klawiatura"});
}

// Names the action, while desktopDockMuted() names the state and desktopDockUnmute() the way back.
// Polish has different words for all three, so one can't stand in for another.
QString AppLocalizations::desktopDockMute() const
{
    return text({.en = u"Mute", .pl = u"Wycisz"});
}

QString AppLocalizations::desktopDockMuted() const
{
    return text({.en = u"Muted", .pl = u"Wyciszono"});
}

QString AppLocalizations::desktopDockUnmute() const
{
    return text({.en = u"Unmute", .pl = u"Wyłącz wyciszenie"});
}

QString AppLocalizations::desktopDockHold() const
{
    return text({.en = u"Hold", .pl = u"Zawieś"});
}

QString AppLocalizations::desktopDockResume() const
{
    return text({.en = u"Resume", .pl = u"Wznów"});
}

QString AppLocalizations::desktopDockTransfer() const
{
    return text({.en = u"Transfer", .pl = u"Przekaż"});
}

QString AppLocalizations::desktopDockAdd() const
{
    return text({.en = u"Add", .pl = u"Dodaj"});
}

QString AppLocalizations::desktopDockAddPerson() const
{
    return text({.en = u"Add person", .pl = u"Dodaj osobę"});
}

QString AppLocalizations::desktopDockSound() const
{
    return text({.en = u"Sound", .pl = u"Dźwięk"});
}

// Covers the case where the consultation stops at its first step: the client has to be on hold
// before the second call starts, so a failed hold means nobody else was called.
QString AppLocalizations::desktopDockHoldFailed() const
{
    return text({.en = u"The call could not be held, so the consultation did not start.",
                 .pl = u"Nie udało się zawiesić rozmowy, więc nie zaczęto konsultacji."});
}

// Promises that the user is talking to the client again, so it is right only once the call has
// been taken back after the failed transfer.
QString AppLocalizations::desktopDockTransferFailed() const
{
    return text({.en = u"The transfer failed. You are back with the client.",
                 .pl = u"Nie udało się przekazać rozmowy. Wracasz do klienta."});
}

// Adding a person and merging the calls fail separately. This text is for the first step,
// desktopDockConferenceFailed() for the second.
QString AppLocalizations::desktopDockAddFailed() const
{
    return text({.en = u"Could not add the person.", .pl = u"Nie udało się dodać osoby."});
}

QString AppLocalizations::desktopDockConferenceFailed() const
{
    return text({.en = u"Could not merge into a conference.",
                 .pl = u"Nie udało się połączyć w konferencję."});
}

QString AppLocalizations::desktopTransferTitle() const
{
    return text({.en = u"Transfer the call", .pl = u"Przekaż rozmowę"});
}

QString AppLocalizations::desktopAddTitle() const
{
    return text({.en = u"Add a person to the call", .pl = u"Dodaj osobę do rozmowy"});
}

QString AppLocalizations::desktopTransferHint() const
{
    return text({.en = u"Person or number", .pl = u"Osoba albo numer"});
}

QString AppLocalizations::desktopAddHint() const
{
    return text({.en = u"Person or external number", .pl = u"Osoba albo numer zewnętrzny"});
}

// The choice that leads to a consultation, as opposed to desktopTransferNow(), which hands the
// call over without one.
QString AppLocalizations::desktopTransferTalkFirst() const
{
    return text({.en = u"Talk first", .pl = u"Najpierw porozmawiaj"});
}

QString AppLocalizations::desktopAddCallAndAdd() const
{
    return text({.en = u"Call and add", .pl = u"Zadzwoń i dodaj"});
}

QString AppLocalizations::desktopTransferNow() const
{
    return text({.en = u"Transfer now", .pl = u"Przekaż od razu"});
}

// States a rule that isn't enforced here: a number that is on a call can be given the client only
// after the call has been announced. The caller has to hold back the direct transfer when it shows
// this note.
QString AppLocalizations::desktopTransferBusyNote() const
{
    return text(
        {.en = u"This number is on a call. Announce the call first to transfer it.",
         .pl = u"Ten numer teraz rozmawia. Rozmowę można przekazać dopiero po zapowiedzi."});
}

QString AppLocalizations::desktopTransferWaitNote() const
{
    // Adjacent literals are joined with nothing between them, so the space at the end of the first
    // Polish piece is what separates "w" from "panelu".
    return text(
        {.en = u"During the consultation the client waits on hold. The call card shows how long.",
         .pl = u"Podczas konsultacji klient czeka zawieszony. Licznik oczekiwania zobaczysz w "
               u"panelu rozmowy."});
}

// Unlike desktopTransferWaitNote(), nobody is put on hold here: the talk goes on while the new
// person is being called.
QString AppLocalizations::desktopAddNote() const
{
    return text(
        {.en = u"You keep talking. Once this person answers, they join the call straight away.",
         .pl = u"Rozmawiasz dalej. Gdy ta osoba odbierze, od razu dołączy do rozmowy."});
}

// With "204" this reads "Number 204". The key in the pair has to match the name in braces in both
// languages; renaming one means renaming all three.
QString AppLocalizations::desktopTransferNumberRow(const QString &number) const
{
    return text({.en = u"Number {number}", .pl = u"Numer {number}"}, {{u"number", number}});
}

QString AppLocalizations::desktopTransferListFailed() const
{
    return text({.en = u"Could not read the list.", .pl = u"Nie udało się odczytać listy."});
}

QString AppLocalizations::desktopTransferNoResults() const
{
    return text({.en = u"No results.", .pl = u"Brak wyników."});
}

QString AppLocalizations::desktopTransferConference() const
{
    return text({.en = u"Conference", .pl = u"Konferencja"});
}

QString AppLocalizations::desktopTransferOnThisCall() const
{
    return text({.en = u"On this call with you", .pl = u"Rozmawia z Tobą"});
}

// A failed read of the device list doesn't stop calls, and the text says so: they go on with the
// system settings.
QString AppLocalizations::desktopSoundDevicesFailed() const
{
    return text(
        {.en = u"The sound devices could not be read. Calls use the system settings.",
         .pl = u"Nie udało się odczytać urządzeń dźwięku. Rozmowy używają ustawień systemu."});
}

QString AppLocalizations::desktopSoundMicrophone() const
{
    return text({.en = u"Microphone", .pl = u"Mikrofon"});
}

QString AppLocalizations::desktopSoundCallSpeaker() const
{
    return text({.en = u"Call speaker", .pl = u"Głośnik rozmowy"});
}

QString AppLocalizations::desktopSoundSystemDefault() const
{
    return text({.en = u"System default", .pl = u"Jak w systemie"});
}

// Stands in for a device that reports no name, so that its row in the list is not blank.
QString AppLocalizations::desktopSoundUnnamedDevice() const
{
    return text({.en = u"Unnamed device", .pl = u"Urządzenie bez nazwy"});
}

} // namespace halvestra
