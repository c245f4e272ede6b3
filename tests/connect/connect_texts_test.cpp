/*
 * Checks two text helpers for connecting: the one that takes host and port out of an API address,
 * and the one that words the refusal of a pairing code by its cause and by the reader that took
 * it.
 */
#include "features/connect/address_authority.h"
#include "features/connect/pairing_code_refusal.h"
#include "features/connect/pairing_payload.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_address.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(AddressAuthority, HostAloneOrHostAndPort)
{
    // A port is kept even when it is 443, the HTTPS default, and an IPv6 address keeps the
    // brackets that part it from its port.
    EXPECT_EQ(addressAuthority("https://pbx.example.com/api"), "pbx.example.com");
    EXPECT_EQ(addressAuthority("https://10.0.0.5:8443/api"), "10.0.0.5:8443");
    EXPECT_EQ(addressAuthority("https://pbx.example.com:443/api"), "pbx.example.com:443");
    EXPECT_EQ(addressAuthority("https://[fd00::1]:8443/api"), "[fd00::1]:8443");
}

TEST(PairingCodeRefusal, FirstMatchingRuleWins)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    using R = PairingCodeReader;
    const auto plain = PairingPayloadException::plain();
    const auto outdated = PairingPayloadException::outdatedCode();
    const auto insecure = PairingPayloadException::ofAddress(ApiAddressError::insecure);
    const auto invalid = PairingPayloadException::ofAddress(ApiAddressError::invalid);
    EXPECT_EQ(pairingCodeRefusal(en, outdated, R::scanner),
              "This is an older pairing code. Ask for a new one.");
    // Even for pasted text an outdated code gets no advice to copy again, since another copy of an
    // old code would be just as old.
    EXPECT_EQ(pairingCodeRefusal(pl, outdated, R::desktopPaste),
              "To starszy kod parowania. Poproś o nowy kod.");
    EXPECT_EQ(pairingCodeRefusal(en, insecure, R::desktopPaste),
              "This address is not encrypted and is outside the local network. Use an HTTPS "
              "address.");
    // A merely invalid address reads as the plain refusal of each reader.
    for (const auto &refusal : {plain, invalid}) {
        EXPECT_EQ(pairingCodeRefusal(en, refusal, R::scanner),
                  "This is not a Halvestra pairing code.");
        // Only the paste reader adds the advice to copy the whole code again; the scanner text
        // stops after the first sentence.
        EXPECT_EQ(pairingCodeRefusal(en, refusal, R::desktopPaste),
                  "This is not a Halvestra pairing code. Copy the whole code again.");
        EXPECT_EQ(pairingCodeRefusal(pl, refusal, R::desktopPaste),
                  "To nie jest kod parowania Halvestra. Skopiuj cały kod jeszcze raz.");
    }
}
