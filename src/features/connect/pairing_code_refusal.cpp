/*
 * Picks one localized message for a refused code by testing the outdated mark, then the address
 * error, then who read it.
 */
#include "features/connect/pairing_code_refusal.h"

#include "features/connect/pairing_payload.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_address.h"

namespace halvestra {

QString pairingCodeRefusal(const AppLocalizations &l10n, const PairingPayloadException &refusal,
                           PairingCodeReader reader)
{
    if (refusal.outdated())
        return l10n.pairingCodeOutdated();
    // An empty optional equals no error value, so plain refusals fall through, as do address
    // errors other than insecure.
    if (refusal.addressError() == ApiAddressError::insecure)
        return l10n.connectInsecureAddress();
    return reader == PairingCodeReader::scanner ? l10n.pairingCodeNotOurs()
                                                : l10n.pairingCodeNotOursPasted();
}

} // namespace halvestra
