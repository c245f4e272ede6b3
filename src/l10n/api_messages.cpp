#include "l10n/api_messages.h"

#include "platform/api/api_exception.h"
#include "runtime/platform_capabilities.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

namespace halvestra {

namespace {

bool isPolish(const AppLocalizations &l10n)
{
    return dynamic_cast<const AppLocalizationsPl *>(&l10n) != nullptr;
}

QString choose(const AppLocalizations &l10n, const char *english, const char *polish)
{
    return isPolish(l10n) ? QString::fromUtf8(polish) : QString::fromUtf8(english);
}

} // namespace

QString pbxUnreachableMessage(const AppLocalizations &l10n)
{
    if (PlatformCapabilities::current().isDesktop())
        return choose(
            l10n,
            "Cannot reach the PBX. Check that the computer is on the company network. On a "
            "Mac, allow Halvestra to access the local network in System Settings, under "
            "Privacy & Security.",
            "Nie można połączyć się z centralą. Sprawdź, czy komputer jest w sieci firmy. "
            "Na Macu zezwól Halvestra na dostęp do sieci lokalnej w Ustawieniach "
            "systemowych, w sekcji Prywatność i ochrona.");
    return choose(l10n,
                  "Cannot reach the PBX. Check that the phone is on the same Wi-Fi network. On an "
                  "iPhone, also turn on Local Network for Halvestra in Settings.",
                  "Nie można połączyć się z centralą. Sprawdź, czy telefon jest w tej samej sieci "
                  "Wi-Fi. Na iPhonie włącz też Sieć lokalną dla Halvestra w Ustawieniach.");
}

QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    const QString &code = error.code();
    if (error.isCertificateRejected())
        return l10n.onDevice().linkCertificateRejected();
    if (error.statusCode() == 0)
        return pbxUnreachableMessage(l10n);
    if (code == u"MOBILE_PAIRING_CODE_INVALID")
        return choose(l10n, "This code is not valid. Ask for a new one.",
                      "Ten kod jest nieprawidłowy. Poproś o nowy kod.");
    if (code == u"MOBILE_PAIRING_CODE_EXPIRED")
        return choose(l10n, "This code has expired. Ask for a new one.",
                      "Ten kod wygasł. Poproś o nowy kod.");
    if (code == u"MOBILE_PAIRING_CODE_USED")
        return choose(l10n, "This code has already been used. Ask for a new one.",
                      "Ten kod został już użyty. Poproś o nowy kod.");
    if (code == u"MOBILE_INVALID_CREDENTIALS")
        return choose(l10n, "Incorrect number or app password.",
                      "Nieprawidłowy numer lub hasło aplikacji.");
    if (code == u"MOBILE_ACCESS_DISABLED")
        return choose(
            l10n, "App access is switched off for this number. An administrator can switch it on.",
            "Dostęp do aplikacji dla tego numeru jest wyłączony. Włącza go administrator.");
    if (code == u"MOBILE_INSECURE_TRANSPORT")
        return l10n.onDevice().linkInsecureTransport();
    if (error.statusCode() == 429)
        return choose(l10n, "Too many attempts. Try again in a few minutes.",
                      "Zbyt wiele prób. Spróbuj ponownie za kilka minut.");
    return choose(l10n, "Something went wrong. Try again.",
                  "Coś poszło nie tak. Spróbuj ponownie.");
}

QString pairingLinkErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    if (error.code() == u"MOBILE_PAIRING_CODE_EXPIRED" ||
        error.code() == u"MOBILE_PAIRING_CODE_USED")
        return l10n.onDevice().pairLinkExpired();
    return apiErrorMessage(l10n, error);
}

} // namespace halvestra
