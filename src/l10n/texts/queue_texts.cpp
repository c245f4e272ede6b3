/*
 * Holds the wording for queue login, breaks, waiting callers and the day's results, in English and
 * Polish. Fixed texts go to text() as a pair; texts with a variable part also pass a list of names
 * and values, where the name matches the word in braces in both languages. Values arrive as
 * QString, so the caller formats counts, clocks and minutes beforehand. A placeholder renamed in
 * one language needs the same change in the other and in the list.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::queueLoadFailedTitle() const
{
    return text({.en = u"Queues could not be loaded", .pl = u"Nie udało się pobrać kolejek"});
}

// Says that the login is as before, so it suits a failed read of the queues, not a failed change.
// For a change with an unknown outcome there is queueNotConfirmedAll.
QString AppLocalizations::queueLoadFailedBody() const
{
    return text({.en = u"Your queue login did not change. Try again in a moment.",
                 .pl = u"Twoje logowanie w kolejkach się nie zmieniło. Spróbuj za chwilę."});
}

QString AppLocalizations::queueNotInAnyQueue(const QString &number) const
{
    // The name in the list is written without braces, while the strings have them: a number of
    // "204" gives "Number 204 is not in any queue".
    return text({.en = u"Number {number} is not in any queue",
                 .pl = u"Numer {number} nie należy do żadnej kolejki"},
                {{u"number", number}});
}

QString AppLocalizations::queueNotInAnyQueueBody() const
{
    // The compiler joins the split literals with nothing between them, so the space before the
    // closing quote is what keeps "with" and "*581" apart. The code *581 is written out in both
    // languages and has to be edited in both if it changes.
    return text({.en = u"The administrator assigns queues. Once you are added, log in here or with "
                       u"*581 on a desk phone.",
                 .pl = u"Kolejki przydziela administrator. Gdy Cię doda, zalogujesz się tutaj albo "
                       u"kodem *581 z telefonu na biurku."});
}

QString AppLocalizations::queueOffline() const
{
    return text({.en = u"No connection to the PBX. Login and breaks return once it is back.",
                 .pl = u"Brak połączenia z centralą. Logowanie i przerwa wrócą po połączeniu."});
}

QString AppLocalizations::queueMyQueues() const
{
    return text({.en = u"My queues", .pl = u"Moje kolejki"});
}

QString AppLocalizations::queueLoginAll() const
{
    return text({.en = u"Log in to all", .pl = u"Zaloguj do wszystkich"});
}

QString AppLocalizations::queueWaitingNow() const
{
    return text({.en = u"Waiting now", .pl = u"Czekają teraz"});
}

QString AppLocalizations::queueBreak() const
{
    return text({.en = u"Break", .pl = u"Przerwa"});
}

// Describes a break that is already running: queues are silent, direct calls to the user's number
// go on ringing. queuePauseBody covers the moment before the break starts and also mentions the
// statistics.
QString AppLocalizations::queueBreakBody(const QString &number) const
{
    return text(
        {.en = u"Queues do not ring you. Calls to your number {number} still ring.",
         .pl = u"Kolejki do Ciebie nie dzwonią. Połączenia na Twój numer {number} dzwonią dalej."},
        {{u"number", number}});
}

QString AppLocalizations::queueBackToWork() const
{
    return text({.en = u"Back to work", .pl = u"Wracam do pracy"});
}

QString AppLocalizations::queueAfterCall() const
{
    return text({.en = u"After the call", .pl = u"Po rozmowie"});
}

// The length of this time is set per queue by the administrator, so the text gives no number of
// minutes.
QString AppLocalizations::queueAfterCallBody() const
{
    return text({.en = u"Time for a note. The queue rings again when it ends. The administrator "
                       u"sets it for the queue.",
                 .pl = u"Czas na notatkę. Kolejka zadzwoni znowu, gdy minie. Czas ustawia "
                       u"administrator dla kolejki."});
}

QString AppLocalizations::queueCanRing() const
{
    return text({.en = u"Queues can ring you", .pl = u"Kolejki mogą do Ciebie dzwonić"});
}

QString AppLocalizations::queueNotLoggedIn() const
{
    return text(
        {.en = u"You are not logged in to any queue", .pl = u"Nie zalogowano do żadnej kolejki"});
}

// Two QString arguments stand side by side, so the compiler does not notice if they are swapped.
// The logged-in count comes first: "2" and "5" give "Logged in to 2 of 5".
QString AppLocalizations::queueLoggedInCount(const QString &active, const QString &total) const
{
    return text(
        {.en = u"Logged in to {active} of {total}", .pl = u"Zalogowano do {active} z {total}"},
        {{u"active", active}, {u"total", total}});
}

QString AppLocalizations::queueTakeBreak() const
{
    return text({.en = u"Take a break", .pl = u"Zrób przerwę"});
}

QString AppLocalizations::queueLogoutAll() const
{
    return text({.en = u"Log out of all", .pl = u"Wyloguj z wszystkich"});
}

// The outcome is unknown here, hence "may not ring you". When the PBX refused the change,
// queueRejected applies, because it states that the login is unchanged.
QString AppLocalizations::queueNotConfirmedAll() const
{
    return text(
        {.en = u"The PBX did not confirm the change in your queues. They may not ring you.",
         .pl =
             u"Centrala nie potwierdziła zmiany w kolejkach. Kolejki mogą do Ciebie nie dzwonić."});
}

// In Polish the name follows the inflected word for "queue", so the name itself can be inserted
// without a case ending.
QString AppLocalizations::queueNotConfirmedOne(const QString &name) const
{
    return text(
        {.en = u"The PBX did not confirm the change in queue {name}. The queue may not ring you.",
         .pl = u"Centrala nie potwierdziła zmiany w kolejce {name}. Kolejka może do Ciebie nie "
               u"dzwonić."},
        {{u"name", name}});
}

QString AppLocalizations::queueRejected() const
{
    return text({.en = u"The PBX did not take the change. Your login did not change.",
                 .pl = u"Centrala nie przyjęła zmiany. Twoje logowanie się nie zmieniło."});
}

// Unlike queueRejected, this says that the state itself has moved, so the user is asked to look at
// it before repeating the change.
QString AppLocalizations::queueConflict() const
{
    return text({.en = u"The queue state changed meanwhile. Check it and try again.",
                 .pl = u"Stan kolejek zmienił się w międzyczasie. Sprawdź go i spróbuj ponownie."});
}

// The cause named is the lack of a connected phone, which is separate from whether the user is
// logged in to a queue.
QString AppLocalizations::queueRuntimeUnavailable() const
{
    return text(
        {.en = u"Queues cannot ring you: this number has no phone connected right now.",
         .pl =
             u"Kolejki nie mogą do Ciebie dzwonić: ten numer nie ma teraz podłączonego telefonu."});
}

QString AppLocalizations::queueWaitingForActivation() const
{
    return text(
        {.en = u"The change takes effect once the PBX finishes activating its configuration.",
         .pl = u"Zmiana zadziała, gdy centrala skończy aktywować konfigurację."});
}

// The clock is shown as the caller formatted it: "3" and "02:15" give "3 waiting, longest 02:15".
// An empty queue has its own text, queueNobodyWaiting.
QString AppLocalizations::queueWaitingLine(const QString &n, const QString &clock) const
{
    return text({.en = u"{n} waiting, longest {clock}", .pl = u"{n} czeka, najdłużej {clock}"},
                {{u"n", n}, {u"clock", clock}});
}

QString AppLocalizations::queueNobodyWaiting() const
{
    return text({.en = u"Nobody is waiting", .pl = u"Nikt nie czeka"});
}

QString AppLocalizations::queueWaitingForConfirmation() const
{
    return text(
        {.en = u"Waiting for the PBX to confirm", .pl = u"Czekamy na potwierdzenie centrali"});
}

QString AppLocalizations::queuePermanentMember() const
{
    return text({.en = u"Permanent member", .pl = u"Stały członek"});
}

QString AppLocalizations::queueLogOutOf(const QString &name) const
{
    return text({.en = u"Log out of queue {name}", .pl = u"Wyloguj z kolejki {name}"},
                {{u"name", name}});
}

QString AppLocalizations::queueLogInTo(const QString &name) const
{
    return text({.en = u"Log in to queue {name}", .pl = u"Zaloguj do kolejki {name}"},
                {{u"name", name}});
}

// Means that the list is not known. queueNobodyWaiting means that it is known and empty, so
// swapping the two would tell the user something untrue.
QString AppLocalizations::queueWaitingUnavailable() const
{
    return text({.en = u"The PBX does not report who is waiting right now.",
                 .pl = u"Centrala nie podaje teraz listy oczekujących."});
}

QString AppLocalizations::queuePosition(const QString &position) const
{
    return text({.en = u"pos. {position}", .pl = u"poz. {position}"}, {{u"position", position}});
}

QString AppLocalizations::queueWaitingLong() const
{
    return text({.en = u"Waiting long", .pl = u"Czeka długo"});
}

// Warns that the order of the list is no promise of who is connected next, since the queue rule
// decides that.
QString AppLocalizations::queueWaitingNote() const
{
    return text(
        {.en = u"The list shows who is waiting. The PBX assigns calls by the queue rule.",
         .pl =
             u"Lista pokazuje, kto czeka. Połączenie przydziela centrala według reguły kolejki."});
}

QString AppLocalizations::queueStateNotConfirmed() const
{
    return text(
        {.en = u"The PBX did not confirm the change", .pl = u"Centrala nie potwierdziła zmiany"});
}

QString AppLocalizations::queueStateLoggedOut() const
{
    return text({.en = u"Logged out", .pl = u"Wylogowano"});
}

QString AppLocalizations::queueStateLoggedIn() const
{
    return text({.en = u"Logged in", .pl = u"Zalogowano"});
}

// Longer form of queuePermanentMember that also says who controls the membership.
QString AppLocalizations::queueStatePermanent() const
{
    return text({.en = u"Permanent member, set by the administrator",
                 .pl = u"Stały członek, ustawia administrator"});
}

QString AppLocalizations::queueHiddenNumber() const
{
    return text({.en = u"Hidden number", .pl = u"Numer ukryty"});
}

QString AppLocalizations::queuePauseTitle() const
{
    return text({.en = u"Break from queues", .pl = u"Przerwa w kolejkach"});
}

QString AppLocalizations::queuePauseBody(const QString &number) const
{
    return text({.en = u"Queues stop ringing you. Calls to {number} still ring. The reason goes "
                       u"into your statistics.",
                 .pl = u"Kolejki przestaną do Ciebie dzwonić. Rozmowy na numer {number} dzwonią "
                       u"dalej. Powód zapisze się w Twoich statystykach."},
                {{u"number", number}});
}

QString AppLocalizations::queuePauseStart() const
{
    return text({.en = u"Start the break", .pl = u"Zacznij przerwę"});
}

QString AppLocalizations::queueTodayTitle() const
{
    return text({.en = u"My day", .pl = u"Moje dziś"});
}

QString AppLocalizations::queueTodayTileSubtitle() const
{
    return text(
        {.en = u"Answered calls, talk time and breaks", .pl = u"Odebrane, rozmowy i przerwy"});
}

// States what the figures cover: queue calls, from midnight, for this user. If the range or source
// of the figures changes, this sentence has to change with them.
QString AppLocalizations::queueTodayIntro() const
{
    return text({.en = u"Queue calls only, since midnight. You see only your own numbers.",
                 .pl = u"Tylko rozmowy z kolejek, od północy. Widzisz tylko swoje liczby."});
}

QString AppLocalizations::queueTodayClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::queueTodayFailed() const
{
    return text(
        {.en = u"Your results could not be loaded.", .pl = u"Nie udało się pobrać wyników."});
}

// For a PBX that gives no results at the moment; queueTodayFailed is for results that could not be
// loaded.
QString AppLocalizations::queueTodayUnavailable() const
{
    return text({.en = u"The PBX does not report queue results right now.",
                 .pl = u"Centrala nie podaje teraz wyników kolejek."});
}

QString AppLocalizations::queueTodayAnswered() const
{
    return text({.en = u"Answered", .pl = u"Odebrane"});
}

QString AppLocalizations::queueTodayMissed() const
{
    return text({.en = u"Missed by me", .pl = u"Nieodebrane u mnie"});
}

QString AppLocalizations::queueTodayTotalTalk() const
{
    return text({.en = u"Total talk time", .pl = u"Łączny czas rozmów"});
}

QString AppLocalizations::queueTodayAverageCall() const
{
    return text({.en = u"Average call", .pl = u"Średnia rozmowa"});
}

// The two languages are worded differently on purpose of grammar, but both mean the caller's wait
// before this user answered, not the length of the call.
QString AppLocalizations::queueTodayAverageWait() const
{
    return text({.en = u"Average wait before you answered",
                 .pl = u"Klient czekał średnio przed odebraniem"});
}

QString AppLocalizations::queueTodayBreaks() const
{
    return text({.en = u"Breaks", .pl = u"Przerwy"});
}

// The unit "min" is part of the string, so minutes has to be a bare number: "3" and "25" give "3,
// 25 min in total", and in Polish "3, razem 25 min".
QString AppLocalizations::queueTodayBreaksValue(const QString &count, const QString &minutes) const
{
    return text({.en = u"{count}, {minutes} min in total", .pl = u"{count}, razem {minutes} min"},
                {{u"count", count}, {u"minutes", minutes}});
}

} // namespace halvestra
