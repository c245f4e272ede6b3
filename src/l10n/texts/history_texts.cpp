/*
 * Supplies the English and Polish wording for the call history list, the details of a single call
 * and the conference rooms. All methods return what text() builds from the two wordings. Durations
 * and participant limits come in as integers and are turned into digits here, while names, numbers
 * and call kinds arrive as strings and are inserted as given. No plural forms are used: units are
 * abbreviated, and the Polish participant limit is phrased so that its noun does not change with
 * the number.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The call history list.

QString AppLocalizations::historyAll() const
{
    return text({.en = u"All", .pl = u"Wszystkie"});
}

QString AppLocalizations::historyMissed() const
{
    return text({.en = u"Missed", .pl = u"Nieodebrane"});
}

// Promises a refresh without any action by the user. conferenceOffline() asks for another try
// instead, so the two must match how their screens behave after reconnection.
QString AppLocalizations::historyOffline() const
{
    return text({.en = u"No connection to the PBX. The history refreshes by itself when the "
                       u"connection is back.",
                 .pl = u"Brak połączenia z centralą. Historia odświeży się sama, gdy połączenie "
                       u"wróci."});
}

QString AppLocalizations::historyUnreadable() const
{
    return text(
        {.en = u"Could not read the call history.", .pl = u"Nie udało się odczytać historii."});
}

// The trouble is temporary and lies with the source of the history. historyUnreadable() reports a
// failed read without saying that it will pass.
QString AppLocalizations::historySourceUnavailable() const
{
    return text({.en = u"The call history is temporarily unavailable.",
                 .pl = u"Historia rozmów jest chwilowo niedostępna."});
}

QString AppLocalizations::historyNoMissedTitle() const
{
    return text({.en = u"You have no missed calls.", .pl = u"Nie masz nieodebranych rozmów."});
}

// Belongs under historyNoMissedTitle(), for an empty list of missed calls. historyEmptyTitle() and
// historyEmptyBody() are the pair for a number with no calls at all.
QString AppLocalizations::historyNoMissedBody() const
{
    return text({.en = u"Calls nobody answered will show here.",
                 .pl = u"Połączenia, których nikt nie odebrał, pojawią się tutaj."});
}

QString AppLocalizations::historyEmptyTitle() const
{
    return text({.en = u"No calls yet", .pl = u"Jeszcze nie było rozmów"});
}

// In the Polish wording the marker stands in the second literal. The space that ends the first one
// separates "numeru" from the number; without it the two would run together.
QString AppLocalizations::historyEmptyBody(const QString &number) const
{
    return text({.en = u"Incoming, outgoing and missed calls of number {number} will show here.",
                 .pl = u"Tu zobaczysz połączenia przychodzące, wychodzące i nieodebrane numeru "
                       u"{number}."},
                {{u"number", number}});
}

QString AppLocalizations::historyOpenKeypad() const
{
    return text({.en = u"Open the keypad", .pl = u"Otwórz klawiaturę"});
}

QString AppLocalizations::historyCallTeam() const
{
    return text({.en = u"Call someone on your team", .pl = u"Zadzwoń do kogoś z zespołu"});
}

QString AppLocalizations::historyShowMore() const
{
    return text({.en = u"Show more", .pl = u"Pokaż więcej"});
}

QString AppLocalizations::historyCallBack() const
{
    return text({.en = u"Call back", .pl = u"Oddzwoń"});
}

QString AppLocalizations::historyToday() const
{
    return text({.en = u"Today", .pl = u"Dzisiaj"});
}

QString AppLocalizations::historyYesterday() const
{
    return text({.en = u"Yesterday", .pl = u"Wczoraj"});
}

QString AppLocalizations::historyOutgoing() const
{
    return text({.en = u"Outgoing", .pl = u"Wychodzące"});
}

QString AppLocalizations::historyIncoming() const
{
    return text({.en = u"Incoming", .pl = u"Przychodzące"});
}

// A separate text and not historyOutgoing() with an ending added, so each language can phrase the
// addition in its own way.
QString AppLocalizations::historyOutgoingNoAnswer() const
{
    return text({.en = u"Outgoing, no answer", .pl = u"Wychodzące, bez odpowiedzi"});
}

// The kind must already be translated, for example by historyOutgoing(): with 2 and 5 that gives
// "Outgoing, 2 min 5 s". Minutes and seconds are written as passed, with no carry between them, so
// 75 seconds must come in as 1 and 15; passing 0 and 75 would show "0 min 75 s".
QString AppLocalizations::historyKindWithDuration(const QString &kind, qint64 minutes,
                                                  qint64 seconds) const
{
    // QString::number() writes plain decimal digits, with no grouping and no leading zero, so 5
    // seconds appear as "5" and not "05".
    const QString m = QString::number(minutes);
    const QString s = QString::number(seconds);
    return text({.en = u"{kind}, {m} min {s} s", .pl = u"{kind}, {m} min {s} s"},
                {{u"kind", kind}, {u"m", m}, {u"s", s}});
}

// Takes the place of a caller's number when there is none to show, so it should not be offered for
// dialing or copying.
QString AppLocalizations::historyUnknownNumber() const
{
    return text({.en = u"Unknown number", .pl = u"Nieznany numer"});
}

// The detail of one call.

QString AppLocalizations::historyCloseDetails() const
{
    return text({.en = u"Close details", .pl = u"Zamknij szczegóły"});
}

QString AppLocalizations::historyDetailTitle() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::historyCall() const
{
    return text({.en = u"Call", .pl = u"Zadzwoń"});
}

QString AppLocalizations::historyCopyNumber() const
{
    return text({.en = u"Copy number", .pl = u"Kopiuj numer"});
}

// Confirms that the copying requested under historyCopyNumber() has happened, so it should follow
// the copy and not precede it.
QString AppLocalizations::historyNumberCopied() const
{
    return text({.en = u"Number copied.", .pl = u"Skopiowano numer."});
}

QString AppLocalizations::historyThisCall() const
{
    return text({.en = u"This call", .pl = u"To połączenie"});
}

QString AppLocalizations::historyDirection() const
{
    return text({.en = u"Direction", .pl = u"Kierunek"});
}

QString AppLocalizations::historyWhen() const
{
    return text({.en = u"When", .pl = u"Kiedy"});
}

// The Polish label literally means talk time, so the value beside it should not include ringing.
QString AppLocalizations::historyDuration() const
{
    return text({.en = u"Duration", .pl = u"Czas rozmowy"});
}

// Same minutes and seconds layout as historyKindWithDuration(), without the kind in front; a
// change of format has to be made in both. A call under a minute keeps its zero: 0 and 42 give "0
// min 42 s".
QString AppLocalizations::historyDurationValue(qint64 minutes, qint64 seconds) const
{
    const QString m = QString::number(minutes);
    const QString s = QString::number(seconds);
    return text({.en = u"{m} min {s} s", .pl = u"{m} min {s} s"}, {{u"m", m}, {u"s", s}});
}

QString AppLocalizations::historyEarlier() const
{
    return text({.en = u"Earlier with this number", .pl = u"Wcześniej z tym numerem"});
}

// Conference rooms.

QString AppLocalizations::conferenceNew() const
{
    return text({.en = u"New conference", .pl = u"Nowa konferencja"});
}

// Explains that the room is the user's own and that people are added during the call, so nobody
// has to be chosen beforehand.
QString AppLocalizations::conferenceNewLine() const
{
    return text({.en = u"Opens your own private room. You add people during the call.",
                 .pl = u"Otwiera Twój prywatny pokój. Osoby dodasz w trakcie rozmowy."});
}

QString AppLocalizations::conferenceAdHocName() const
{
    return text({.en = u"Conference", .pl = u"Konferencja"});
}

QString AppLocalizations::conferenceCompanyRooms() const
{
    return text({.en = u"Company rooms", .pl = u"Pokoje firmy"});
}

QString AppLocalizations::conferenceOffline() const
{
    return text({.en = u"The PBX is out of reach. Try again once the connection is back.",
                 .pl = u"Brak połączenia z centralą. Spróbuj ponownie, gdy połączenie wróci."});
}

QString AppLocalizations::conferenceUnreadable() const
{
    return text({.en = u"Could not read the list.", .pl = u"Nie udało się odczytać listy."});
}

// Only an administrator adds these rooms, so the text names who can fill the list. A list that
// could not be read needs conferenceUnreadable() instead, or users would believe that no rooms
// exist.
QString AppLocalizations::conferenceEmpty() const
{
    return text({.en = u"An administrator has not added any conference rooms yet.",
                 .pl = u"Administrator nie dodał jeszcze pokoi konferencyjnych."});
}

// Prepares the user for the order of steps: the call connects first and the PIN is typed on the
// keypad afterwards. The app does not ask for it before joining.
QString AppLocalizations::conferencePinHint() const
{
    return text(
        {.en = u"The organizer gives you the room PIN. You enter it on the keypad once connected.",
         .pl = u"PIN do pokoju podaje organizator. Wpiszesz go na klawiaturze po połączeniu."});
}

QString AppLocalizations::conferenceJoin(const QString &name) const
{
    return text({.en = u"Join room: {name}", .pl = u"Dołącz do pokoju: {name}"}, {{u"name", name}});
}

// The Polish places the limit after a colon, "limit uczestników: 8", so the noun stays in the
// genitive plural whatever the number. That is why a whole-number value goes through text() here
// and needs no plural().
QString AppLocalizations::conferenceNumberLimit(const QString &number, qint64 limit) const
{
    const QString n = QString::number(limit);
    return text({.en = u"Number {number}, up to {n} participants",
                 .pl = u"Numer {number}, limit uczestników: {n}"},
                {{u"number", number}, {u"n", n}});
}

QString AppLocalizations::conferenceRequiresPin() const
{
    return text({.en = u"Requires a PIN", .pl = u"Wymaga PIN-u"});
}

// A short label, the same in both languages. conferenceRequiresPin() is the full phrase, where
// Polish adds a case ending and writes "PIN-u".
QString AppLocalizations::conferencePin() const
{
    return text({.en = u"PIN", .pl = u"PIN"});
}

} // namespace halvestra
