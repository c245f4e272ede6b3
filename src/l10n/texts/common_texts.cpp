/*
 * Supplies wording shared across the application: its title, common buttons, the language menu,
 * the privacy policy and relative times. Most texts are fixed, and the rest insert one string
 * supplied by the caller. A change here can show up on many screens, so the wording has to stay
 * neutral.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::appTitle() const
{
    return text({.en = u"Halvestra", .pl = u"Halvestra"});
}

QString AppLocalizations::cancel() const
{
    return text({.en = u"Cancel", .pl = u"Anuluj"});
}

QString AppLocalizations::retry() const
{
    return text({.en = u"Retry", .pl = u"Ponów"});
}

QString AppLocalizations::tryAgain() const
{
    return text({.en = u"Try again", .pl = u"Spróbuj ponownie"});
}

QString AppLocalizations::languageMenuTitle() const
{
    return text({.en = u"Language", .pl = u"Język"});
}

QString AppLocalizations::languageMenuLabel(const QString &code) const
{
    // The code is shown exactly as passed, letter case included: "PL" gives "Language: PL".
    return text({.en = u"Language: {code}", .pl = u"Język: {code}"}, {{u"code", code}});
}

// The languages' own names, the same whichever language is active.
QString AppLocalizations::languageNamePolish() const
{
    return text({.en = u"Polski", .pl = u"Polski"});
}

QString AppLocalizations::languageNameEnglish() const
{
    // Both entries stay in English so that a reader who does not know the active language can
    // still find this one.
    return text({.en = u"English", .pl = u"English"});
}

QString AppLocalizations::privacyPolicy() const
{
    return text({.en = u"Privacy policy", .pl = u"Polityka prywatności"});
}

QString AppLocalizations::privacyPolicyNotOpened(const QString &address) const
{
    // Puts the address into the message so that the user can still reach the policy by hand.
    return text({.en = u"The privacy policy could not be opened. Open {address} in a browser.",
                 .pl = u"Nie udało się otworzyć polityki prywatności. Otwórz {address} w "
                       u"przeglądarce."},
                {{u"address", address}});
}

QString AppLocalizations::momentTodayAt(const QString &time) const
{
    // Starts in lower case so it can sit inside a sentence such as the one from chatEditedWhen.
    // Choosing between today and yesterday is up to the caller; the method just inserts the time.
    return text({.en = u"today at {time}", .pl = u"dziś o {time}"}, {{u"time", time}});
}

QString AppLocalizations::momentYesterdayAt(const QString &time) const
{
    return text({.en = u"yesterday at {time}", .pl = u"wczoraj o {time}"}, {{u"time", time}});
}

} // namespace halvestra
