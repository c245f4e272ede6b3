/*
 * Supplies the phone's call states and error messages in English and Polish. Each method hands a
 * pair of literals to text() and returns the QString that comes back, so no method here depends on
 * another having run first. The result is returned by value: a string that a caller has kept does
 * not follow a later change of language. The designators .en and .pl have to stay in the order of
 * the struct's members, or the code does not compile.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::phoneIncomingCall() const
{
    return text({.en = u"Incoming call", .pl = u"Połączenie przychodzące"});
}

QString AppLocalizations::phoneCalling() const
{
    return text({.en = u"Calling...", .pl = u"Dzwonienie..."});
}

QString AppLocalizations::phoneConnecting() const
{
    return text({.en = u"Connecting...", .pl = u"Łączenie..."});
}

// The wording promises a retry, so it fits a refused registration while the caller goes on trying.
// phoneErrorSessionExpired is the opposite case: there the user has to act.
QString AppLocalizations::phoneErrorRegistrationFailed() const
{
    return text({.en = u"The PBX did not accept this phone's registration. Retrying.",
                 .pl = u"Centrala nie przyjęła rejestracji telefonu. Trwa ponawianie."});
}

QString AppLocalizations::phoneErrorConnectionLost() const
{
    return text(
        {.en = u"The connection to the PBX was lost.", .pl = u"Utracono połączenie z centralą."});
}

QString AppLocalizations::phoneErrorCallFailed() const
{
    return text({.en = u"The call could not be set up.", .pl = u"Nie udało się zestawić rozmowy."});
}

QString AppLocalizations::phoneErrorBusy() const
{
    return text({.en = u"The number is busy.", .pl = u"Numer jest zajęty."});
}

QString AppLocalizations::phoneErrorConnectionFailed() const
{
    return text(
        {.en = u"Could not connect to the PBX.", .pl = u"Nie udało się połączyć z centralą."});
}

QString AppLocalizations::phoneErrorProvisioningFailed() const
{
    return text({.en = u"The phone could not be prepared. Check that you have a number assigned.",
                 .pl = u"Nie udało się przygotować telefonu. Sprawdź, czy masz przypisany numer."});
}

QString AppLocalizations::phoneErrorSessionExpired() const
{
    return text({.en = u"The phone session expired. Turn the phone on again.",
                 .pl = u"Sesja telefonu wygasła. Włącz telefon ponownie."});
}

QString AppLocalizations::phoneErrorRenewalFailed() const
{
    return text({.en = u"The phone session could not be renewed. Retrying.",
                 .pl = u"Nie udało się odnowić sesji telefonu. Trwa ponawianie."});
}

QString AppLocalizations::phoneErrorMediaLost() const
{
    return text(
        {.en = u"The call ended because the audio was lost. You can call again.",
         .pl = u"Rozmowa została przerwana przez utratę dźwięku. Możesz zadzwonić ponownie."});
}

QString AppLocalizations::phoneErrorWakeCallLost() const
{
    return text({.en = u"The call could not be answered: no connection to the PBX.",
                 .pl = u"Nie udało się odebrać połączenia: brak łączności z centralą."});
}

// Tells the user that recovery is automatic, unlike phoneErrorConnectionFailed, which reports one
// failed attempt and says nothing of a later one.
QString AppLocalizations::phoneErrorPbxUnreachable() const
{
    return text(
        {.en = u"No connection to the PBX. Check the internet, the phone will reconnect by itself.",
         .pl = u"Brak połączenia z centralą. Sprawdź internet, telefon połączy się sam."});
}

} // namespace halvestra
