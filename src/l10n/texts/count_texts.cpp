/*
 * Builds the short texts that carry a number, such as "3 devices", in English and Polish. A caller
 * passes the count, the method hands plural() the word forms of both languages, and the finished
 * QString comes back. Choosing the language and the form is left to plural(), so the bodies hold
 * wording and no logic, and they can be called in any order. Polish needs more forms than English
 * because its noun ending changes between 1, 2 and 5.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// The count is a double, so fractions can come in, and Polish has the .other form for them: 1
// urządzenie, 2 urządzenia, 5 urządzeń, 1.5 urządzenia. By the usual Polish rule 22 goes with 2,
// while 12 goes with 5.
QString AppLocalizations::devicesCount(double count) const
{
    // Designated initializers must follow the order in which the fields are declared: moving .pl
    // before .en, or .other before .one, stops the call from compiling.
    return plural(count, {.en = {.one = u"{count} device", .other = u"{count} devices"},
                          .pl = {.one = u"{count} urządzenie",
                                 .few = u"{count} urządzenia",
                                 .many = u"{count} urządzeń",
                                 .other = u"{count} urządzenia"}});
}

QString AppLocalizations::phoneContactNumbers(double count) const
{
    return plural(count, {.en = {.one = u"{count} number", .other = u"{count} numbers"},
                          .pl = {.one = u"{count} numer",
                                 .few = u"{count} numery",
                                 .many = u"{count} numerów",
                                 .other = u"{count} numeru"}});
}

QString AppLocalizations::chatCallMissedCount(double count) const
{
    return plural(count, {.en = {.one = u"{count} missed call", .other = u"{count} missed calls"},
                          .pl = {.one = u"{count} nieodebrane połączenie",
                                 .few = u"{count} nieodebrane połączenia",
                                 .many = u"{count} nieodebranych połączeń",
                                 .other = u"{count} nieodebranego połączenia"}});
}

// The .one wording has the digit written out instead of {count}. That works because in English and
// Polish this form stands for exactly 1, not for 21 or 101 as in some other languages.
QString AppLocalizations::chatUnreadMessages(double count) const
{
    return plural(count, {.en = {.one = u"1 unread message", .other = u"{count} unread messages"},
                          .pl = {.one = u"1 nieprzeczytana wiadomość",
                                 .few = u"{count} nieprzeczytane wiadomości",
                                 .many = u"{count} nieprzeczytanych wiadomości",
                                 .other = u"{count} nieprzeczytanych wiadomości"}});
}

// The size is ready text and goes to plural() as an extra argument for {size}. A count of 3 with
// "2 MB" reads "3 files chosen, 2 MB" in English.
QString AppLocalizations::desktopAttachChosen(double count, const QString &size) const
{
    // Polish has no own form for "many": it takes the other form.
    return plural(
        count,
        {.en = {.one = u"1 file chosen, {size}", .other = u"{count} files chosen, {size}"},
         .pl = {.one = u"Wybrano 1 plik, {size}",
                .few = u"Wybrano {count} pliki, {size}",
                .other = u"Wybrano {count} plików, {size}"}},
        size);
}

QString AppLocalizations::desktopSearchResults(double count) const
{
    return plural(count, {.en = {.one = u"1 result", .other = u"{count} results"},
                          .pl = {.one = u"1 wynik",
                                 .few = u"{count} wyniki",
                                 .many = u"{count} wyników",
                                 .other = u"{count} wyniku"}});
}

QString AppLocalizations::filesItemsCount(double count) const
{
    return plural(count, {.en = {.one = u"{count} item", .other = u"{count} items"},
                          .pl = {.one = u"{count} element",
                                 .few = u"{count} elementy",
                                 .many = u"{count} elementów",
                                 .other = u"{count} elementu"}});
}

QString AppLocalizations::historyMissedCount(double count) const
{
    return plural(count, {.en = {.one = u"{count} missed", .other = u"{count} missed"},
                          .pl = {.one = u"{count} nieodebrane",
                                 .few = u"{count} nieodebrane",
                                 .many = u"{count} nieodebranych",
                                 .other = u"{count} nieodebranego"}});
}

QString AppLocalizations::teamPeopleCount(double count) const
{
    return plural(count, {.en = {.one = u"{count} person", .other = u"{count} people"},
                          .pl = {.one = u"{count} osoba",
                                 .few = u"{count} osoby",
                                 .many = u"{count} osób",
                                 .other = u"{count} osoby"}});
}

// Polish "Do" calls for the genitive, so 2 reads "Do 2 osób" here but "2 osoby" in
// teamPeopleCount(). The forms of the two methods can't be swapped.
QString AppLocalizations::conferenceRoomLimit(double count) const
{
    return plural(count, {.en = {.one = u"Up to {count} person", .other = u"Up to {count} people"},
                          .pl = {.one = u"Do {count} osoby",
                                 .few = u"Do {count} osób",
                                 .many = u"Do {count} osób",
                                 .other = u"Do {count} osoby"}});
}

// Unlike the other counts here, this one has a .zero wording in both languages, a phrase without a
// digit.
QString AppLocalizations::voicemailUnreadCount(double count) const
{
    // Polish has no own form for "many": it takes the other form.
    return plural(count, {.en = {.zero = u"none not heard",
                                 .one = u"{count} not heard",
                                 .other = u"{count} not heard"},
                          .pl = {.zero = u"brak nieodsłuchanych",
                                 .one = u"{count} nieodsłuchana",
                                 .few = u"{count} nieodsłuchane",
                                 .other = u"{count} nieodsłuchanych"}});
}

} // namespace halvestra
