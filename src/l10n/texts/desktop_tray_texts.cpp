/*
 * Supplies the wording for a tray icon and its menu: status phrases, a tooltip that wraps a
 * status, a name and number line, and commands. Choosing which status applies is left to the
 * caller.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// Expects a status that is already localized, since it is inserted unchanged. The text from
// trayReady() gives "Halvestra, Ready for calls" in English.
QString AppLocalizations::trayTooltip(const QString &status) const
{
    return text({.en = u"Halvestra, {status}", .pl = u"Halvestra, {status}"},
                {{u"status", status}});
}

QString AppLocalizations::trayCallInProgress() const
{
    return text({.en = u"Call in progress", .pl = u"Rozmowa w toku"});
}

QString AppLocalizations::trayPhoneUnreachable() const
{
    return text(
        {.en = u"The phone cannot reach the PBX", .pl = u"Telefon nie łączy się z centralą"});
}

QString AppLocalizations::trayReady() const
{
    return text({.en = u"Ready for calls", .pl = u"Gotowy do rozmów"});
}

QString AppLocalizations::trayPhoneOff() const
{
    return text({.en = u"Phone is off", .pl = u"Telefon wyłączony"});
}

QString AppLocalizations::trayConnecting() const
{
    return text({.en = u"Connecting to the PBX...", .pl = u"Łączenie z centralą..."});
}

// The comma belongs to the template, so both parts are expected. "Reception" and "204" give
// "Reception, 204", while an empty name would leave the comma at the front.
QString AppLocalizations::trayWho(const QString &name, const QString &number) const
{
    return text({.en = u"{name}, {number}", .pl = u"{name}, {number}"},
                {{u"name", name}, {u"number", number}});
}

QString AppLocalizations::trayDial() const
{
    // The dots are three plain full stops, not the single ellipsis character. A test or search
    // that compares this label has to use the same form.
    return text({.en = u"Dial a number...", .pl = u"Wybierz numer..."});
}

QString AppLocalizations::trayOpen() const
{
    return text({.en = u"Open Halvestra", .pl = u"Otwórz Halvestra"});
}

QString AppLocalizations::traySettings() const
{
    return text({.en = u"Settings...", .pl = u"Ustawienia..."});
}

QString AppLocalizations::trayQuit() const
{
    return text({.en = u"Quit Halvestra", .pl = u"Zakończ Halvestra"});
}

} // namespace halvestra
