/*
 * Supplies the English and Polish wording for the contacts view: the searchable list, the hint
 * shown until a contact is chosen, and the details with numbers and recent calls. Fixed labels and
 * texts with placeholders go through text(), while the number of people goes through plural()
 * because the noun changes with it.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopContactsSearchHint() const
{
    return text({.en = u"Person, company or number", .pl = u"Osoba, firma albo numer"});
}

// Like chatUnreadMessages(), it writes out the digit in .one, so 1 reads "1 osoba", 3 reads "3
// osoby" and 5 reads "5 osób".
QString AppLocalizations::desktopContactsPeople(double count) const
{
    return plural(count, {.en = {.one = u"1 person", .other = u"{count} people"},
                          .pl = {.one = u"1 osoba",
                                 .few = u"{count} osoby",
                                 .many = u"{count} osób",
                                 .other = u"{count} osób"}});
}

QString AppLocalizations::desktopContactsChoose() const
{
    return text({.en = u"Choose a contact", .pl = u"Wybierz kontakt"});
}

QString AppLocalizations::desktopContactsChooseBody() const
{
    return text({.en = u"Details open here, beside the list.",
                 .pl = u"Szczegóły otworzą się tutaj, obok listy."});
}

QString AppLocalizations::desktopContactsMessage() const
{
    return text({.en = u"Message", .pl = u"Napisz"});
}

// Starts in lower case, so it suits the middle of a line; desktopTransferNumberRow() has the
// capitalised wording.
QString AppLocalizations::desktopContactsNumber(const QString &number) const
{
    return text({.en = u"number {number}", .pl = u"numer {number}"}, {{u"number", number}});
}

QString AppLocalizations::desktopContactsContactCard() const
{
    return text({.en = u"Contact", .pl = u"Kontakt"});
}

QString AppLocalizations::desktopContactsRecentCalls() const
{
    return text({.en = u"Recent calls", .pl = u"Ostatnie rozmowy"});
}

QString AppLocalizations::desktopContactsNumbers() const
{
    return text({.en = u"Numbers", .pl = u"Numery"});
}

QString AppLocalizations::desktopContactsClientCalls() const
{
    return text(
        {.en = u"The company's calls with this client", .pl = u"Rozmowy firmy z tym klientem"});
}

QString AppLocalizations::desktopContactsInternalNumber() const
{
    return text({.en = u"Internal number", .pl = u"Numer wewnętrzny"});
}

QString AppLocalizations::desktopContactsDepartment() const
{
    return text({.en = u"Department", .pl = u"Dział"});
}

QString AppLocalizations::desktopContactsMainNumber() const
{
    return text({.en = u"Main number", .pl = u"Numer główny"});
}

QString AppLocalizations::recentCallsToday() const
{
    return text({.en = u"Today", .pl = u"Dziś"});
}

// Gives the length without the leading comma that desktopCardLastLength() has, so it can stand
// alone: 3 and 7 give "3 min 7 s". The short units don't change with the number, which is why
// plural() isn't needed.
QString AppLocalizations::desktopContactsDuration(qint64 minutes, qint64 seconds) const
{
    const QString m = QString::number(minutes);
    const QString s = QString::number(seconds);
    return text({.en = u"{m} min {s} s", .pl = u"{m} min {s} s"}, {{u"m", m}, {u"s", s}});
}

} // namespace halvestra
