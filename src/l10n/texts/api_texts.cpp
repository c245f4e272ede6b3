/*
 * Supplies the English and Polish sentences for failures while pairing, signing in or reaching the
 * PBX. Each method hands its wordings to a helper and returns the QString it gets back; no
 * language is passed, so that choice lies inside the helper. The message for an unreachable PBX
 * also depends on the running platform, and outside Linux desktops it goes through device(), which
 * takes four wordings instead of two. The methods keep no state and need no order of calls.
 */
#include "l10n/app_localizations.h"
#include "l10n/host_system.h"

#include "runtime/platform_capabilities.h"

namespace halvestra {

// Worded for the running system, like the device sentences.
QString AppLocalizations::apiPbxUnreachable() const
{
    // Read once, so that the Linux test and the choice between computer and phone below rest on
    // the same answer.
    const PlatformCapabilities running = PlatformCapabilities::current();
    // The Mac's privacy setting has no twin on a Linux computer.
    if (running.isDesktop() && hostSystemFor(running.os) == HostSystem::linuxDesktop)
        return text({.en = u"Cannot reach the PBX. Check that the computer is on the company "
                           u"network.",
                     .pl = u"Nie można połączyć się z centralą. Sprawdź, czy komputer jest w "
                           u"sieci firmy."});
    // Reached by phones and by desktops other than Linux. The Mac advice is part of the shared
    // computer wording, so other desktops that get here show it too, which is why it opens with
    // "On a Mac"; the iPhone advice works the same way for phones.
    return device(
        running.isDesktop(),
        {.computerEn = u"Cannot reach the PBX. Check that the computer is on the company network. "
                       u"On a Mac, allow Halvestra to access the local network in System Settings, "
                       u"under Privacy & Security.",
         .phoneEn = u"Cannot reach the PBX. Check that the phone is on the same Wi-Fi network. On "
                    u"an iPhone, also turn on Local Network for Halvestra in Settings.",
         .computerPl =
             u"Nie można połączyć się z centralą. Sprawdź, czy komputer jest w sieci "
             u"firmy. Na Macu zezwól Halvestra na dostęp do sieci lokalnej w Ustawieniach "
             u"systemowych, w sekcji Prywatność i ochrona.",
         .phonePl =
             u"Nie można połączyć się z centralą. Sprawdź, czy telefon jest w tej samej sieci "
             u"Wi-Fi. Na iPhonie włącz też Sieć lokalną dla Halvestra w Ustawieniach."});
}

QString AppLocalizations::apiPairingCodeInvalid() const
{
    return text({.en = u"This code is not valid. Ask for a new one.",
                 .pl = u"Ten kod jest nieprawidłowy. Poproś o nowy kod."});
}

QString AppLocalizations::apiPairingCodeExpired() const
{
    return text({.en = u"This code has expired. Ask for a new one.",
                 .pl = u"Ten kod wygasł. Poproś o nowy kod."});
}

QString AppLocalizations::apiPairingCodeUsed() const
{
    return text({.en = u"This code has already been used. Ask for a new one.",
                 .pl = u"Ten kod został już użyty. Poproś o nowy kod."});
}

// Names the number and the password together, so the sentence does not tell which of the two was
// wrong.
QString AppLocalizations::apiInvalidCredentials() const
{
    return text({.en = u"Incorrect number or app password.",
                 .pl = u"Nieprawidłowy numer lub hasło aplikacji."});
}

QString AppLocalizations::apiAccessDisabled() const
{
    return text(
        {.en = u"App access is switched off for this number. An administrator can switch it on.",
         .pl = u"Dostęp do aplikacji dla tego numeru jest wyłączony. Włącza go administrator."});
}

// The wait is worded loosely because no remaining time is passed in.
QString AppLocalizations::apiTooManyAttempts() const
{
    return text({.en = u"Too many attempts. Try again in a few minutes.",
                 .pl = u"Zbyt wiele prób. Spróbuj ponownie za kilka minut."});
}

QString AppLocalizations::apiSomethingWentWrong() const
{
    return text({.en = u"Something went wrong. Try again.",
                 .pl = u"Coś poszło nie tak. Spróbuj ponownie."});
}

} // namespace halvestra
