/*
 * Supplies English and Polish wording for the desktop views of calls, the dial dock, call details,
 * conference rooms and queues. Plain labels go straight through text(), while the methods with
 * counts first turn them into digits, because placeholder values are passed as strings. One method
 * builds on another: the label for a room row adds the PIN requirement to a finished sentence.
 * Several notes describe what the PBX can do at present, so they have to be kept in step with its
 * abilities.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopCallsColumn() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::desktopCallsVoicemail() const
{
    return text({.en = u"Voicemail", .pl = u"Poczta głosowa"});
}

// Ties the return of ringing to the PBX connection, so it suits only the time when that connection
// is down.
QString AppLocalizations::desktopDockPbxNote() const
{
    return text({.en = u"Ringing returns together with the connection to the PBX.",
                 .pl = u"Dzwonienie wróci razem z połączeniem z centralą."});
}

QString AppLocalizations::desktopDockHideKeypad() const
{
    return text({.en = u"Hide keypad", .pl = u"Zwiń klawiaturę"});
}

QString AppLocalizations::desktopDockShowKeypad() const
{
    return text({.en = u"Show keypad", .pl = u"Pokaż klawiaturę"});
}

QString AppLocalizations::desktopDockNumberOrName() const
{
    return text({.en = u"Number or name", .pl = u"Numer lub nazwisko"});
}

QString AppLocalizations::desktopDockKeyboardHint() const
{
    return text({.en = u"You can type the number on your keyboard.",
                 .pl = u"Numer możesz wpisać z klawiatury."});
}

QString AppLocalizations::desktopDetailTitle() const
{
    return text({.en = u"Call details", .pl = u"Szczegóły połączenia"});
}

QString AppLocalizations::desktopDetailClient() const
{
    return text(
        {.en = u"Client from the company contact book", .pl = u"Klient z książki firmowej"});
}

QString AppLocalizations::desktopDetailDate() const
{
    return text({.en = u"Date", .pl = u"Data"});
}

QString AppLocalizations::desktopDetailTalkTime() const
{
    return text({.en = u"Talk time", .pl = u"Czas rozmowy"});
}

QString AppLocalizations::desktopDetailCourse() const
{
    return text({.en = u"Course of the call", .pl = u"Przebieg"});
}

QString AppLocalizations::desktopDetailIncomingCall() const
{
    return text({.en = u"Incoming call", .pl = u"Połączenie przychodzące"});
}

QString AppLocalizations::desktopDetailOutgoingCall() const
{
    return text({.en = u"Outgoing call", .pl = u"Połączenie wychodzące"});
}

QString AppLocalizations::desktopDetailConversation() const
{
    return text({.en = u"Conversation", .pl = u"Rozmowa"});
}

// Describes a limit of the data rather than of the view. Once transfers or queues are reported as
// part of a call, this text becomes untrue and has to change with that work.
QString AppLocalizations::desktopDetailCourseNote() const
{
    return text({.en = u"For now the PBX reports only the start and the outcome of a call, without "
                       u"transfers or queues.",
                 .pl = u"Centrala podaje na razie tylko początek i wynik połączenia, bez przekazań "
                       u"i kolejek."});
}

QString AppLocalizations::desktopDetailNote() const
{
    return text({.en = u"Call note", .pl = u"Notatka do rozmowy"});
}

// Says that notes are not stored by the PBX at all, which is different from a call that merely has
// no note. It should not be reused as an empty state once notes can be saved.
QString AppLocalizations::desktopDetailNoNotes() const
{
    return text({.en = u"The PBX does not store call notes yet.",
                 .pl = u"Centrala nie zapisuje jeszcze notatek do rozmów."});
}

QString AppLocalizations::desktopDetailSameNumber() const
{
    return text({.en = u"Calls with this number", .pl = u"Rozmowy z tym numerem"});
}

// The claim is limited to the list on purpose of accuracy: earlier calls with the number may exist
// that the list does not hold.
QString AppLocalizations::desktopDetailFirstCall() const
{
    return text({.en = u"This is the first call with this number in the list.",
                 .pl = u"To pierwsze połączenie z tym numerem na liście."});
}

QString AppLocalizations::desktopRecentToday() const
{
    return text({.en = u"Today", .pl = u"Dziś"});
}

QString AppLocalizations::desktopRoomsRoom() const
{
    return text({.en = u"Room", .pl = u"Pokój"});
}

QString AppLocalizations::desktopRoomsName() const
{
    return text({.en = u"Name", .pl = u"Nazwa"});
}

QString AppLocalizations::desktopRoomsParticipants() const
{
    return text({.en = u"Participants", .pl = u"Uczestnicy"});
}

QString AppLocalizations::desktopRoomsAccess() const
{
    return text({.en = u"Access", .pl = u"Dostęp"});
}

QString AppLocalizations::desktopRoomsNoPin() const
{
    return text({.en = u"No PIN", .pl = u"Bez PIN-u"});
}

QString AppLocalizations::desktopRoomsJoin() const
{
    return text({.en = u"Join", .pl = u"Dołącz"});
}

QString AppLocalizations::desktopRoomsJoinCall() const
{
    return text({.en = u"Join the call", .pl = u"Dołącz do rozmowy"});
}

// Refers to the Add button by its label, "Dodaj" in Polish. The hint and the button have to be
// renamed together.
QString AppLocalizations::desktopRoomsNewNote() const
{
    return text(
        {.en = u"A new conference opens your private room. Add colleagues or a client during the "
               u"call with Add. The administrator sets up rooms and PINs.",
         .pl = u"Nowa konferencja otwiera Twój prywatny pokój. Osoby z zespołu albo klienta dodasz "
               u"w trakcie rozmowy przyciskiem Dodaj. Pokoje i PIN-y ustawia administrator."});
}

// The instructions depend on two things outside the text: the keypad must be reachable during the
// call, and the PBX must accept # as the end of the PIN.
QString AppLocalizations::desktopRoomsPinHint() const
{
    return text(
        {.en = u"When the PBX asks for the PIN, open the keypad, type it and confirm with #.",
         .pl = u"Gdy centrala poprosi o PIN, otwórz klawiaturę, wpisz go i zatwierdź znakiem #."});
}

// Mentions no PIN, so it fits rooms that can be entered without one. For the others,
// desktopRoomsPinHint() explains the extra step.
QString AppLocalizations::desktopRoomsOpenHint() const
{
    return text({.en = u"Anyone in the company joins by calling the room number.",
                 .pl = u"Każdy w firmie dołączy, dzwoniąc na numer pokoju."});
}

QString AppLocalizations::desktopQueuesQueue() const
{
    return text({.en = u"Queue", .pl = u"Kolejka"});
}

QString AppLocalizations::desktopQueuesMyState() const
{
    return text({.en = u"My state", .pl = u"Mój stan"});
}

QString AppLocalizations::desktopQueuesNow() const
{
    return text({.en = u"Now", .pl = u"Teraz"});
}

QString AppLocalizations::desktopQueuesLogin() const
{
    return text({.en = u"Login", .pl = u"Logowanie"});
}

QString AppLocalizations::desktopQueuesCaller() const
{
    return text({.en = u"Caller", .pl = u"Dzwoniący"});
}

QString AppLocalizations::desktopQueuesPosition() const
{
    return text({.en = u"Position", .pl = u"Pozycja"});
}

QString AppLocalizations::desktopQueuesWaiting() const
{
    return text({.en = u"Waiting", .pl = u"Czeka"});
}

// The wording is the same for any count, with no choice of plural form. Zero is not special either
// and gives "0 waiting", so hiding an empty badge is up to the caller.
QString AppLocalizations::desktopCallsWaiting(qint64 count) const
{
    // QString::number() writes plain digits without group separators, so 1500 appears as "1500" in
    // both languages.
    return text({.en = u"{count} waiting", .pl = u"{count} czeka"},
                {{u"count", QString::number(count)}});
}

// Joins the facts about a room into one line. For "Sales", "801", a limit of 12 and no PIN, the
// English result is "Sales, Number 801, up to 12 participants". With a PIN required, a comma and
// the text of conferenceRequiresPin() follow.
QString AppLocalizations::desktopRoomsRowLabel(const QString &name, const QString &number,
                                               qint64 limit, bool pinRequired) const
{
    // Named placeholders let each language put the limit where its grammar wants it: before
    // "participants" in English, after "limit uczestników:" in Polish. A limit of 0 is printed as
    // 0 and is not read as unlimited.
    const QString row =
        text({.en = u"{name}, Number {number}, up to {limit} participants",
              .pl = u"{name}, Numer {number}, limit uczestników: {limit}"},
             {{u"name", name}, {u"number", number}, {u"limit", QString::number(limit)}});
    // The PIN part is added after the placeholders have been filled, so one template serves both
    // kinds of room. The comma is outside the localized texts and is the same for both languages.
    return pinRequired ? row + QStringLiteral(", ") + conferenceRequiresPin() : row;
}

// The number stands after a comma, as in "Waiting now, 3", so the words before it do not have to
// agree with the count.
QString AppLocalizations::desktopQueuesWaitingTitle(qint64 count) const
{
    return text({.en = u"Waiting now, {count}", .pl = u"Czekają teraz, {count}"},
                {{u"count", QString::number(count)}});
}

} // namespace halvestra
